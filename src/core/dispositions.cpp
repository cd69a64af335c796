#include "core/dispositions.h"

#include "core/cp1251.h"
#include "core/durable_file.h"
#include "core/text_lines.h"


namespace dravnik::core {
namespace {

const std::vector<std::string>& defaults()
{
    static const std::vector<std::string> texts{
        "Тривога підтверджена, виїзд групи", "Хибна тривога", "Роботи або тест на об'єкті",
        "Технічна несправність", "Інше"};
    return texts;
}

} // namespace

DispositionList::DispositionList() : m_texts(defaults()) {}

std::string dispositionProblem(std::string_view text)
{
    const std::string bytes = utf8ToCp1251(text);
    if (bytes.find_first_not_of(" \xA0") == std::string::npos) {
        return "порожній текст рішення";
    }
    if (!isPlainCp1251Text(text)) {
        return "у тексті рішення є табуляція, керівні знаки або знаки, яких немає в кодуванні Windows-1251";
    }
    if (bytes.size() > kDispositionMaxLength) {
        return "текст рішення довший за " + std::to_string(kDispositionMaxLength) + " знаків";
    }
    return {};
}

DispositionList DispositionList::load(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error) && !error) {
        return {};
    }
    std::vector<std::string> lines = splitLines(readWholeFile(file));
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back(); // blank lines at the end number nothing
    }
    if (lines.empty()) {
        throw FileError(file.filename().string() + ": немає жодного рішення (видаліть файл, щоб узяти типовий список)");
    }
    DispositionList list;
    list.m_texts.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string text = cp1251ToUtf8(lines[i]);
        if (const std::string problem = dispositionProblem(text); !problem.empty()) {
            throw FileError(file.filename().string() + ", рядок " + std::to_string(i + 1) + ": " + problem);
        }
        list.m_texts.push_back(std::move(text));
    }
    return list;
}

void DispositionList::save(const std::filesystem::path& file) const
{
    std::string bytes;
    for (const std::string& text : m_texts) {
        bytes += utf8ToCp1251(text);
        bytes += "\r\n";
    }
    replaceFileDurably(file, bytes);
}

std::string_view DispositionList::text(int number) const
{
    return has(number) ? std::string_view(m_texts[static_cast<std::size_t>(number) - 1]) : std::string_view{};
}

std::string DispositionList::set(std::vector<std::string> texts)
{
    if (texts.empty()) {
        return "потрібне хоча б одне рішення";
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (const std::string problem = dispositionProblem(texts[i]); !problem.empty()) {
            return "рішення " + std::to_string(i + 1) + ": " + problem;
        }
    }
    m_texts = std::move(texts);
    return {};
}

} // namespace dravnik::core

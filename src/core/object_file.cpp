#include "core/object_file.h"

namespace dravnik::core {
namespace {

// Calls visit(line) for each line (split at CR LF, CR or LF) until it returns false.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (!visit(text.substr(start, end - start))) {
            return;
        }
        start = end;
        if (start < text.size() && text[start] == '\r') {
            ++start;
            if (start < text.size() && text[start] == '\n') {
                ++start;
            }
        } else if (start < text.size()) {
            ++start;
        }
    }
}

} // namespace

std::string findAddressIn(std::string_view text, std::string_view account)
{
    std::string result;
    forEachLine(text, [&](std::string_view line) {
        if (line.size() >= 5 && line[0] == '@' && line.substr(1, 4) == account) {
            result = line.size() > 7 ? std::string(line.substr(7)) : std::string{};
            return false;
        }
        return true;
    });
    return result;
}

std::vector<SupervisionLine> supervisionLinesIn(std::string_view text)
{
    std::vector<SupervisionLine> result;
    forEachLine(text, [&](std::string_view line) {
        if (line.size() >= 20 && line[0] == ':') {
            result.push_back({std::string(line.substr(1, 4)), std::string(line.substr(17, 3))});
        }
        return true;
    });
    return result;
}

ObjectFile::ObjectFile(std::filesystem::path file) : m_file(std::move(file))
{
    refresh();
}

bool ObjectFile::exists() const
{
    // A link to nothing is a file that cannot be read, not a missing one.
    return lookAt(m_file.path()).kind != FileLook::Kind::Missing;
}

bool ObjectFile::refresh()
{
    if (!m_file.refresh()) {
        return false;
    }
    index();
    return true;
}

void ObjectFile::index()
{
    m_addresses.clear();
    forEachLine(m_file.text(), [&](std::string_view line) {
        if (line.size() >= 5 && line[0] == '@') {
            m_addresses.try_emplace(std::string(line.substr(1, 4)), line.size() > 7 ? line.substr(7) : std::string_view{});
        }
        return true;
    });
}

std::string ObjectFile::FindObjectAddress(std::string_view account) const
{
    const auto found = m_addresses.find(std::string(account));
    return found == m_addresses.end() ? std::string{} : found->second;
}

std::vector<SupervisionLine> ObjectFile::readSupervisionLines()
{
    const std::string& text = m_file.readNow();
    index();
    return supervisionLinesIn(text);
}

} // namespace dravnik::core

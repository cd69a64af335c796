#include "core/watched_file.h"

#include "core/status_warnings.h"

#include <cerrno>

namespace dravnik::core {
namespace {

// Far above any timestamp step (a second on some file systems, two on FAT).
constexpr std::int64_t kMarginNs = 2'000'000'000;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string problemOf(int error)
{
    return error == EACCES || error == EPERM ? "немає доступу" : "помилка читання";
}

} // namespace

WatchedFile::WatchedFile(std::filesystem::path path) : m_path(std::move(path)) {}

bool WatchedFile::settled(const FileStamp& stamp) const
{
    // A later write hides behind the same stamp only when it comes within a
    // step of the stamp's time: impossible once the last reading was well
    // after that time, and still far off while that time lies ahead.
    return m_readAtNs >= stamp.modifiedNs + kMarginNs || realTimeNs() < stamp.modifiedNs - kMarginNs;
}

bool WatchedFile::becomeUnreadable(std::string problem)
{
    const bool changed = m_state != State::Unreadable || m_problem != problem || !m_looked;
    m_looked = true;
    m_state = State::Unreadable;
    m_problem = std::move(problem);
    m_stamp.reset();
    return changed;
}

bool WatchedFile::refresh()
{
    const std::int64_t lookedAt = realTimeNs();
    const FileLook look = lookAt(m_path);
    switch (look.kind) {
    case FileLook::Kind::Missing: {
        const bool changed = m_state != State::Missing || !m_looked;
        m_looked = true;
        m_state = State::Missing;
        m_text.clear();
        m_problem.clear();
        m_stamp.reset();
        return changed;
    }
    case FileLook::Kind::NotRegular: return becomeUnreadable("не файл");
    case FileLook::Kind::DanglingLink: return becomeUnreadable("посилання нікуди не веде");
    case FileLook::Kind::Unreachable: return becomeUnreadable(problemOf(look.error));
    case FileLook::Kind::Regular: break;
    }
    if (m_state == State::Read && m_stamp == look.stamp && settled(look.stamp)) {
        return false;
    }
    try {
        std::string text = readWholeFile(m_path);
        if (std::string_view(text).starts_with(kUtf8Bom)) {
            text.erase(0, kUtf8Bom.size());
        }
        m_text = std::move(text);
    } catch (const FileError& error) {
        return becomeUnreadable(problemOf(error.error()));
    }
    m_looked = true;
    m_state = State::Read;
    m_problem.clear();
    m_stamp = look.stamp;
    m_readAtNs = lookedAt;
    return true;
}

const std::string& WatchedFile::readNow()
{
    m_stamp.reset();
    refresh();
    if (m_state != State::Read) {
        throw FileError(m_state == State::Missing ? "немає файлу " + m_path.filename().string() : unreadableText(*this));
    }
    return m_text;
}

std::string unreadableText(const WatchedFile& file)
{
    if (file.state() != WatchedFile::State::Unreadable) {
        return {};
    }
    return file.path().filename().string() + " не читається (" + file.problem() + ")";
}

std::string badLinesText(const WatchedFile& file, const std::vector<int>& lineNumbers)
{
    if (lineNumbers.empty()) {
        return {};
    }
    std::string text = file.path().filename().string() + ": незрозумілі рядки ";
    for (std::size_t i = 0; i < lineNumbers.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(lineNumbers[i]);
    }
    return text;
}

bool refreshReading(WatchedFile& file, StatusWarnings& warnings, std::string_view slot,
                    const std::function<std::vector<int>(const std::string& text)>& read)
{
    if (!file.refresh()) {
        return false;
    }
    if (file.state() == WatchedFile::State::Unreadable) {
        warnings.set(slot, unreadableText(file));
        return false;
    }
    warnings.set(slot, badLinesText(file, read(file.text())));
    return true;
}

} // namespace dravnik::core

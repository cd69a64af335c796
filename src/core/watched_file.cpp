#include "core/watched_file.h"

namespace dravnik::core {

WatchedFile::WatchedFile(std::filesystem::path path) : m_path(std::move(path)) {}

bool WatchedFile::refresh()
{
    const std::optional<FileStamp> stamp = stampOf(m_path);
    if (stamp && m_stamp && *stamp == *m_stamp && !modifiedLately(*stamp)) {
        return false;
    }
    m_stamp.reset();
    m_readFailed = false;
    try {
        m_text = stamp ? readWholeFile(m_path) : std::string{};
    } catch (const FileError&) {
        m_text.clear();
        m_readFailed = true;
        return true;
    }
    m_stamp = stamp;
    return true;
}

const std::string& WatchedFile::readNow()
{
    m_stamp.reset();
    m_text = readWholeFile(m_path);
    return m_text;
}

} // namespace dravnik::core

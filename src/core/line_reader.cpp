#include "core/line_reader.h"

#include <cstring>

namespace dravnik::core {

LineReader::LineReader(const std::filesystem::path& path, std::size_t bufferSize)
    : m_file(path), m_buffer(bufferSize)
{
}

bool LineReader::fill()
{
    if (m_atEnd) {
        return false;
    }
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const std::size_t got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    m_end += got;
    m_atEnd = got == 0;
    return got > 0;
}

void LineReader::passBreakAt(std::size_t at)
{
    m_begin = at + 1;
    if (m_buffer[at] == '\r') {
        if (m_begin < m_end) {
            m_begin += m_buffer[m_begin] == '\n' ? 1 : 0;
        } else {
            m_lfMayFollow = true;
        }
    }
}

std::optional<std::string_view> LineReader::next()
{
    for (;;) {
        if (m_begin == m_end && !fill()) {
            return std::nullopt;
        }
        if (m_lfMayFollow) {
            m_lfMayFollow = false;
            m_begin += m_buffer[m_begin] == '\n' ? 1 : 0;
            continue;
        }
        const char* data = m_buffer.data();
        const std::size_t available = m_end - m_begin;
        const auto* lf = static_cast<const char*>(std::memchr(data + m_begin, '\n', available));
        const std::size_t scanned = lf != nullptr ? static_cast<std::size_t>(lf - (data + m_begin)) : available;
        const auto* cr = static_cast<const char*>(std::memchr(data + m_begin, '\r', scanned));
        const char* brk = cr != nullptr ? cr : lf;

        if (brk == nullptr && !m_atEnd && m_begin > 0) {
            fill(); // room for the rest of the line
            continue;
        }
        if (brk == nullptr && !m_atEnd && m_end < m_buffer.size()) {
            fill();
            continue;
        }
        const std::size_t lineEnd = brk != nullptr ? static_cast<std::size_t>(brk - data) : m_end;
        const std::string_view line(data + m_begin, lineEnd - m_begin);
        const bool wasPassing = m_passingRest;
        m_passingRest = brk == nullptr && !m_atEnd; // a line that fills the whole buffer
        if (brk != nullptr) {
            passBreakAt(lineEnd);
        } else {
            m_begin = m_end;
        }
        if (wasPassing) {
            continue; // the rest of a line already given
        }
        ++m_lineNumber;
        return line;
    }
}

} // namespace dravnik::core

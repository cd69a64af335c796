#include "core/line_reader.h"

#include <cstdint>
#include <cstring>

namespace dravnik::core {

// Whether any of the bytes is a CR or an LF. A text line seldom holds a
// control character, so a first look, eight byte lanes of a 64-bit word at
// a time, asks only for bytes below 0x0E; where there are some, memchr says
// whether they are line breaks.
bool LineReader::holdsLineBreak(const char* bytes, std::size_t size)
{
    using Word = std::uint64_t;
    constexpr Word kOnes = 0x0101010101010101;
    constexpr Word kHigh = 0x8080808080808080;
    auto belowCr = [](const char* at) {
        Word word = 0;
        std::memcpy(&word, at, sizeof word);
        // A lane keeps its high bit through the subtraction when it is at least 0x0E.
        return ~((word | kHigh) - kOnes * 0x0E) & ~word & kHigh;
    };
    Word low = 0;
    if (size >= sizeof(Word)) {
        low = belowCr(bytes + size - sizeof(Word)); // the last word, overlapping the one before
        for (std::size_t i = 0; i + sizeof(Word) <= size; i += sizeof(Word)) {
            low |= belowCr(bytes + i);
        }
    }
    return (size < sizeof(Word) || low != 0) &&
           (std::memchr(bytes, '\r', size) != nullptr || std::memchr(bytes, '\n', size) != nullptr);
}

LineReader::LineReader(const std::filesystem::path& path, std::size_t bufferSize)
    : m_file(path), m_size(bufferSize), m_buffer(std::make_unique_for_overwrite<char[]>(bufferSize))
{
}

bool LineReader::fill()
{
    if (m_atEnd) {
        return false;
    }
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const std::size_t got = m_file.read(m_buffer.get() + m_end, m_size - m_end);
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

std::optional<std::string_view> LineReader::nextSearched()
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
        const char* data = m_buffer.get();
        const std::size_t available = m_end - m_begin;
        const auto* lf = static_cast<const char*>(std::memchr(data + m_begin, '\n', available));
        const std::size_t scanned = lf != nullptr ? static_cast<std::size_t>(lf - (data + m_begin)) : available;
        const auto* cr = static_cast<const char*>(std::memchr(data + m_begin, '\r', scanned));
        const char* brk = cr != nullptr ? cr : lf;

        if (brk == nullptr && !m_atEnd && m_begin > 0) {
            fill(); // room for the rest of the line
            continue;
        }
        if (brk == nullptr && !m_atEnd && m_end < m_size) {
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
        const bool endedInCrLf = brk != nullptr && *brk == '\r' && lineEnd + 1 < m_end && data[lineEnd + 1] == '\n';
        m_lastLength = endedInCrLf ? line.size() : 0;
        if (wasPassing) {
            continue; // the rest of a line already given
        }
        ++m_lineNumber;
        return line;
    }
}

} // namespace dravnik::core

#pragma once

#include "core/durable_file.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace dravnik::core {

// The lines of a file, read through a buffer of fixed size so a file of any
// length costs the same memory. Lines split at CR LF, a lone CR or a lone LF,
// as splitLines does. A line longer than the buffer comes as one piece the
// size of the buffer; the rest of it is passed over. A line as long as the
// last that ends in CR LF, as nearly all of a journal's do, is found without
// searching for its end.
class LineReader final {
public:
    static constexpr std::size_t kBufferSize = 1 << 17;

    explicit LineReader(const std::filesystem::path& path, std::size_t bufferSize = kBufferSize); // throws FileError

    // The next line without its break, valid until the next call; nullopt at
    // the end of the file. Throws FileError.
    std::optional<std::string_view> next()
    {
        // Most often this line is as long as the last and ends as it did.
        const std::size_t length = m_lastLength;
        if (length > 0 && !m_lfMayFollow && !m_passingRest && m_end - m_begin >= length + 2) {
            const char* line = m_buffer.get() + m_begin;
            if (line[length] == '\r' && line[length + 1] == '\n' && !holdsLineBreak(line, length)) {
                m_begin += length + 2;
                ++m_lineNumber;
                return std::string_view(line, length);
            }
        }
        return nextSearched();
    }

    long long lineNumber() const { return m_lineNumber; } // of the last line given, from 1

private:
    static bool holdsLineBreak(const char* bytes, std::size_t size);
    std::optional<std::string_view> nextSearched(); // looking for the line's end
    bool fill(); // false at the end of the file
    void passBreakAt(std::size_t at);

    SequentialFile m_file;
    std::size_t m_size;
    std::unique_ptr<char[]> m_buffer; // not cleared first: every byte read is written before
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_lfMayFollow = false; // the last line ended in a CR at the end of the buffer
    bool m_passingRest = false; // within a line too long for the buffer
    std::size_t m_lastLength = 0; // of the last line, when it ended in CR LF; 0 otherwise
    long long m_lineNumber = 0;
};

} // namespace dravnik::core

#pragma once

#include "core/durable_file.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace dravnik::core {

// The lines of a file, read through a buffer of fixed size so a file of any
// length costs the same memory. Lines split at CR LF, a lone CR or a lone LF,
// as splitLines does. A line longer than the buffer comes as one piece the
// size of the buffer; the rest of it is passed over.
class LineReader final {
public:
    static constexpr std::size_t kBufferSize = 1 << 20;

    explicit LineReader(const std::filesystem::path& path, std::size_t bufferSize = kBufferSize); // throws FileError

    // The next line without its break, valid until the next call; nullopt at
    // the end of the file. Throws FileError.
    std::optional<std::string_view> next();

    long long lineNumber() const { return m_lineNumber; } // of the last line given, from 1

private:
    bool fill(); // false at the end of the file
    void passBreakAt(std::size_t at);

    SequentialFile m_file;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_lfMayFollow = false; // the last line ended in a CR at the end of the buffer
    bool m_passingRest = false; // within a line too long for the buffer
    long long m_lineNumber = 0;
};

} // namespace dravnik::core

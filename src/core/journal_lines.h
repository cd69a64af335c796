#pragma once

#include "core/durable_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// The journal's lines where they are kept: in events.txt. The list holds
// only where each line ends, eight bytes a line, and reads a line's text from
// the file when it is asked for. A busy desk journals millions of lines a day
// and its followers read each about once; held as strings, the day would
// grow the console by a hundred bytes a line until noon.
//
// Lines are told apart as in the rest of the console: CR LF, CR or LF ends
// one, and a last line without its break is a line too.
class JournalLines final {
public:
    // The file's content as just read through file, which the lines are
    // then read from.
    void adopt(const AppendFile& file, std::string_view content); // throws FileError
    // No lines, and no file to read them from.
    void clear();
    // Bytes just appended at the file's end.
    void appended(std::string_view bytes);

    std::size_t size() const { return m_index.ends.size(); }
    // A line without its break. A file cut or rewritten in place behind the
    // console's back is indexed again; a line it no longer holds, or a file
    // that cannot be read, gives an empty line.
    std::string operator[](std::size_t index) const;
    // Every line, read at once.
    std::vector<std::string> all() const;

private:
    struct Index {
        std::vector<std::uint64_t> ends; // past each line's break (or its last byte)
        std::uint64_t size = 0;          // bytes indexed
        bool open = false;               // the last line has no break yet
        bool afterCr = false;            // the last byte was a CR, which an LF may follow
    };
    static void index(Index& index, std::string_view bytes);
    // The file's content, with the index made again when it no longer
    // fits (the file was changed behind the console's back).
    std::string readAndCheck() const; // throws FileError

    // Made again from a file changed behind the console's back.
    mutable Index m_index;
    std::optional<FileReader> m_file;
};

} // namespace dravnik::core

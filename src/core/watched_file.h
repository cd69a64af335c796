#pragma once

#include "core/durable_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dravnik::core {

// A data file the operator edits while the console runs (Allowed.txt,
// SiaKeys.txt, Objects.txt). Its owner looks at it once a second, never per
// report: a look costs one stat, and the file is read again only when its
// stamp changed or a change could still hide behind the same stamp
// (timestamps advance in coarse steps). A stamp in the future is no such
// change: it does not make every look a read.
//
// The file is never opened when it is not a regular file, and never waited
// for. A file that is there but cannot be read keeps the text of the last
// reading; the owner decides what that reading is worth.
class WatchedFile final {
public:
    enum class State {
        Missing,    // no file: text() is empty
        Read,       // text() is the file as last read
        Unreadable, // the file is there but cannot be read (problem() says why); text() is the last reading
    };

    explicit WatchedFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }

    // Looks at the file and reads it when it may have changed. True when it
    // was read or its state changed (what the owner made of it may be stale).
    bool refresh();

    // Reads the file whatever its stamp (an operator's explicit reload);
    // throws FileError, with the operator's text, when it is missing or
    // cannot be read.
    const std::string& readNow();

    State state() const { return m_state; }
    // The text without a UTF-8 byte order mark an editor may have put first.
    const std::string& text() const { return m_text; }
    // For the operator, in Ukrainian, e.g. "не файл"; empty unless Unreadable.
    const std::string& problem() const { return m_problem; }

private:
    bool settled(const FileStamp& stamp) const;
    bool becomeUnreadable(std::string problem);

    std::filesystem::path m_path;
    bool m_looked = false; // the first look always tells its owner
    State m_state = State::Missing;
    std::string m_text;
    std::string m_problem;
    std::optional<FileStamp> m_stamp; // of m_text when Read; nullopt: read at the next look
    std::int64_t m_readAtNs = 0;      // real time of the last reading
};

// For the warning panel: "Objects.txt не читається (не файл)", the file's
// name and its problem, while it is Unreadable; empty otherwise.
std::string unreadableText(const WatchedFile& file);

class StatusWarnings;

// The usual look once a second at a file that holds a list: when the file
// changed, its text (empty when it is missing) goes to `read`, which returns
// the lines it could not read, and these are named in the warning slot;
// while the file cannot be read the slot says why and the last reading
// stands. True when `read` was called.
bool refreshReading(WatchedFile& file, StatusWarnings& warnings, std::string_view slot,
                    const std::function<std::vector<int>(const std::string& text)>& read);

// For the warning panel: "Allowed.txt: незрозумілі рядки 2, 4", the lines
// (numbered from 1) its owner could not read; empty when there is none.
std::string badLinesText(const WatchedFile& file, const std::vector<int>& lineNumbers);

} // namespace dravnik::core

#pragma once

#include "core/watched_file.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravnik::core {

// One ":" line of the object file, as supervision reads it.
struct SupervisionLine {
    std::string account; // characters 2-5
    std::string period;  // characters 18-20, taken as they stand
};

// The operator's object file Objects.txt: "@" address lines and ":"
// supervision lines; anything else is a note. Read when made, then looked at
// by refresh() (every second), so an address edit applies within a second; a
// look-up never touches the disk. A file that becomes unreadable keeps the
// addresses of its last reading. Bytes stay Windows-1251.
class ObjectFile final {
public:
    explicit ObjectFile(std::filesystem::path file);

    const std::filesystem::path& path() const { return m_file.path(); }
    const WatchedFile& file() const { return m_file; }
    bool exists() const;

    // Reads the file again when it changed; true when it was read or its
    // state changed.
    bool refresh();

    // The address of the first "@" line whose characters 2-5 equal the
    // account, from character 8 on; empty when there is none or no file.
    std::string FindObjectAddress(std::string_view account) const;

    // All ":" lines of at least 20 characters, in file order, read from the
    // file now. A shorter one would have no period; it is skipped. Throws
    // FileError when the file is missing or cannot be read.
    std::vector<SupervisionLine> readSupervisionLines();

    // The file's bytes as last read (TextTerminal).
    const std::string& TextTerminal() const { return m_file.text(); }

private:
    void index();

    WatchedFile m_file;
    std::unordered_map<std::string, std::string> m_addresses; // the first "@" line of each account
};

// The address an "@" line gives for an account, scanning text in the object
// file's layout; exposed for tests and fuzzing.
std::string findAddressIn(std::string_view text, std::string_view account);
std::vector<SupervisionLine> supervisionLinesIn(std::string_view text);

} // namespace dravnik::core

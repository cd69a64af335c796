#pragma once

#include "core/durable_file.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dravnik::core {

// A data file the operator edits while the console runs. It is read again
// only when its stamp changed, or when it changed so lately that a further
// change could still hide behind the same stamp; so an edit always reaches
// the next look-up while an unchanged file costs one stat.
class WatchedFile final {
public:
    explicit WatchedFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }

    // Reads the file again when it may have changed; true when it was read
    // (its text may differ). A missing or unreadable file reads as empty and
    // is tried again at the next refresh.
    bool refresh();

    // Reads the file in full whatever its stamp; throws FileError when it is
    // missing or cannot be read. The next refresh reads it again.
    const std::string& readNow();

    const std::string& text() const { return m_text; }
    // The file is there but its last reading failed (its text reads as empty).
    bool readFailed() const { return m_readFailed; }

private:
    std::filesystem::path m_path;
    std::string m_text;
    std::optional<FileStamp> m_stamp; // of m_text; nullopt: read again at the next refresh
    bool m_readFailed = false;
};

} // namespace dravnik::core

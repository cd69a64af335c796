#pragma once

#include "core/journal_follower.h"

#include <filesystem>

namespace dravnik::mqtt {

// Where the publisher stood, kept in the working folder so that a restart
// goes on from there: two lines, Windows-1251, CR LF: how many journal lines
// the broker had confirmed, and the last of them.
class CursorFile final {
public:
    explicit CursorFile(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& path() const { return m_path; }

    // Nothing handled yet when the file is missing or not in this layout.
    core::FollowerMark load() const;
    // Replaced in one step, so a crash leaves the old mark or the new one.
    void save(const core::FollowerMark& mark) const; // throws core::FileError

private:
    std::filesystem::path m_path;
};

} // namespace dravnik::mqtt

#pragma once

#include "receivers/dc09/repeat_memory.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::receivers {

inline constexpr std::string_view kSiaRecentFile = "SiaRecent.txt";

// One fingerprint as a line of the file: "when stamp transmission content",
// the digests in hex, "-" for what a fingerprint does not have.
std::string formatRemembered(const Dc09Remembered& remembered);
std::optional<Dc09Remembered> parseRemembered(std::string_view line);

// SiaRecent.txt in the working folder: the fingerprints of the DC-09
// messages journaled in the last minutes, so that a resend or a replayed
// message is known after a restart of the console too. Written by the
// console alone; lines it cannot read are passed over.
class Dc09RecentFile final {
public:
    explicit Dc09RecentFile(std::filesystem::path path = std::filesystem::path(kSiaRecentFile));

    // The fingerprints acknowledged from `since` on, oldest first; the file
    // is written anew with them alone. A missing or unreadable file gives
    // none. Throws core::FileError when the file cannot be written.
    std::vector<Dc09Remembered> load(std::int64_t since);

    // Kept in memory until the next flush.
    void add(const Dc09Remembered& remembered) { m_pending.push_back(remembered); }
    bool hasPending() const { return !m_pending.empty(); }
    // Appends what was added, durably. Throws core::FileError; what was
    // added is then kept for the next flush.
    void flush();
    // Lines appended since the file was last written anew: when they pass
    // the memory's size, rewrite() keeps the file small.
    std::size_t appendedLines() const { return m_appended; }
    void rewrite(const std::deque<Dc09Remembered>& remembered); // throws core::FileError

private:
    std::filesystem::path m_path;
    std::vector<Dc09Remembered> m_pending;
    std::size_t m_appended = 0;
};

} // namespace dravnik::receivers

#pragma once

#include "core/clock.h"
#include "core/journal_follower.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kAwaitingFileName = "Awaiting.txt";

// One alarm that waits for the operator: since when, and its journal line
// exactly as events.txt has it (Windows-1251).
struct AwaitingAlarm {
    LocalDateTime since;
    std::string journalLine;

    friend bool operator==(const AwaitingAlarm&, const AwaitingAlarm&) = default;
};

// What waited at one moment, and how far into the journal that moment had
// seen: lines after the mark were journaled later and are looked at again.
struct AwaitingSnapshot {
    FollowerMark mark;
    std::vector<AwaitingAlarm> alarms; // oldest first
};

// Awaiting.txt, the alarms that wait, kept so that a stop, a crash or a
// power cut does not make them vanish. Windows-1251, CR LF: the number of
// journal lines seen, the last of them, then one line per waiting alarm,
// "dd.mm.yy hh:mm:ss" (since when it waits), a blank and its journal line.
class AwaitingFile final {
public:
    explicit AwaitingFile(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& path() const { return m_path; }

    // nullopt when there is no file. Throws FileError when it cannot be read
    // or is not in this layout.
    std::optional<AwaitingSnapshot> load() const;
    // Replaced in one step, so a crash leaves the old snapshot or the new one.
    void save(const AwaitingSnapshot& snapshot) const; // throws FileError

private:
    std::filesystem::path m_path;
};

} // namespace dravnik::core

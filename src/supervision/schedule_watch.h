#pragma once

#include "core/arming_file.h"
#include "core/card_book.h"
#include "core/clock.h"
#include "core/event_decoder.h"
#include "core/journal.h"
#include "core/report_guard.h"
#include "core/status_warnings.h"
#include "core/watched_file.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::supervision {

inline constexpr std::string_view kHolidaysFileName = "Holidays.txt";

// The objects' opening schedules at work. Openings and closings in the
// reports arm and disarm each object (kept in Arming.txt across restarts);
// every second the objects whose cards give a schedule are checked against
// it. What only the desk can see (not closed in time, not opened in time,
// opened outside the schedule) is journaled as the desk's own "SCH" line,
// shown and forwarded like any report, and waits for acknowledgement.
class ScheduleWatch final {
public:
    ScheduleWatch(const core::CardBook& cards, core::Journal& journal, core::EventDecoder& decoder,
                  core::ReportGuard& guard, core::StatusWarnings& warnings, const core::Clock& clock,
                  std::filesystem::path folder);

    // At start: where every object stood when the console stopped.
    void load();
    // Reports just journaled, in journal order: openings and closings
    // among them move their objects, and what that ends or breaks is
    // journaled at once.
    void reported(const std::vector<std::string>& lines);
    // Once a second: Holidays.txt looked at, every scheduled object checked.
    // Skipped while a report holds the guard.
    void secondPassed();

    const core::ArmingStates& states() const { return m_states; }
    const std::set<core::CalendarDate>& holidays() const { return m_holidays; }

private:
    struct Raised {
        std::string account;
        core::ScheduleEvent event;
        bool late; // about a moment that has passed: journaled with that moment
    };

    void readHolidays();
    void journalRaised();
    void save();

    const core::CardBook& m_cards;
    core::Journal& m_journal;
    core::EventDecoder& m_decoder;
    core::ReportGuard& m_guard;
    core::StatusWarnings& m_warnings;
    const core::Clock& m_clock;
    std::filesystem::path m_armingPath;
    core::WatchedFile m_holidaysFile;
    std::set<core::CalendarDate> m_holidays;
    core::ArmingStates m_states;
    std::vector<Raised> m_raised; // to journal, oldest first; kept while the journal fails
    bool m_unsaved = false;
};

} // namespace dravnik::supervision

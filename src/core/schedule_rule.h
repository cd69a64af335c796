#pragma once

#include "core/opening_schedule.h"

#include <string>
#include <vector>

namespace dravnik::core {

// What the desk knows of one scheduled object between reports: whether it is
// open (disarmed) and since when, and which exceptions stand. Times are
// calendar seconds of the wall clock (calendarSeconds).
struct ScheduleState {
    enum class Arming { Unknown, Armed, Disarmed };
    Arming arming = Arming::Unknown;
    long long since = 0;
    bool failedToClose = false;       // E454 stands until a closing
    bool failedToOpen = false;        // E453 stands until an opening
    long long closeDeadline = -1;     // the window end whose E454 was raised
    long long openDeadline = -1;      // the window start whose E453 was raised

    friend bool operator==(const ScheduleState&, const ScheduleState&) = default;
};

// An exception or its restore to journal: "E454", "R454", "E453", "R453",
// "E451", and the moment it is about (the deadline missed, or the opening).
struct ScheduleEvent {
    std::string key;
    long long at = 0;

    friend bool operator==(const ScheduleEvent&, const ScheduleEvent&) = default;
};

// The rule, as pure functions of the state. An opening within a window (or
// up to the tolerance before it) is in order; any other is E451. Open past
// a window's end plus the tolerance (where the next window does not start
// within the tolerance): E454, once per deadline, until the closing (R454). With openCheck, still closed at a
// window's start plus the tolerance: E453, until the opening (R453). A
// console that was down across a deadline raises it once, at its first look.
std::vector<ScheduleEvent> scheduleArming(ScheduleState& state, bool opened, long long when,
                                          const OpeningSchedule& schedule, const std::set<CalendarDate>& holidays);
std::vector<ScheduleEvent> scheduleTick(ScheduleState& state, long long now, const OpeningSchedule& schedule,
                                        const std::set<CalendarDate>& holidays);

// Contact ID openings (E40x, E44x) disarm and closings (R40x, R44x) arm:
// true for an opening, false for a closing, nullopt for any other key.
std::optional<bool> openingOrClosing(std::string_view shownKey);

} // namespace dravnik::core

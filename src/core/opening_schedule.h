#pragma once

#include "core/calendar_date.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravnik::core {

// A time of the day in minutes from midnight, 0..1440.
struct OpenWindow {
    int from = 0;
    int to = 0; // after from; 1440 runs to midnight and on into a window from 0 the next day

    friend bool operator==(const OpenWindow&, const OpenWindow&) = default;
};

// When an object may be open (disarmed): windows for each day of the week,
// and on holidays, unless its card says otherwise, none.
struct OpeningSchedule {
    std::array<std::vector<OpenWindow>, 7> week; // Monday first
    std::optional<std::vector<OpenWindow>> holiday;
    int toleranceMinutes = 15;
    bool openCheck = false; // a late opening is an exception too
};

struct ScheduleReading {
    std::optional<OpeningSchedule> schedule; // none when the card has no [schedule]
    std::vector<std::string> problems;       // Ukrainian, each naming its key
};

// The lines of a card's [schedule]: "mon" ... "sun" (or "пн" ... "нд") with
// windows "08:00-13:00,14:00-19:00" (empty: closed all day), "*" for every
// day not named, "holiday" for the windows on holidays, "tolerance" in
// minutes (default 15), "open_check" yes or no. A line it cannot read is a
// problem and leaves its day as the others say.
ScheduleReading readOpeningSchedule(const std::vector<std::pair<std::string, std::string>>& lines);

// Holidays.txt: a date "dd.mm.yy" a line, ";" and what follows are notes.
struct HolidaysReading {
    std::set<CalendarDate> dates;
    std::vector<int> badLines; // numbered from 1
};
HolidaysReading readHolidays(std::string_view text);

// The windows of the days around a moment, as intervals of calendar seconds
// [from, to), one interval where a window runs on past midnight.
std::vector<std::pair<long long, long long>> openIntervals(const OpeningSchedule& schedule,
                                                           const std::set<CalendarDate>& holidays, long long from,
                                                           long long to);

} // namespace dravnik::core

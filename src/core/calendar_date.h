#pragma once

#include "core/clock.h"

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// A day of the calendar, as journal lines and history file names give it.
struct CalendarDate {
    int year = 2000;
    int month = 1;
    int day = 1;

    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// "dd.mm.yy" or "YYYY-MM-DD", years 2000-2099 as the journal has them;
// nullopt for anything else, a day that does not exist included.
std::optional<CalendarDate> parseCalendarDate(std::string_view text);

inline CalendarDate dateOf(const LocalDateTime& t) { return {t.year, t.month, t.day}; }

std::string formatIsoDate(const CalendarDate& date); // "2025-12-09"

} // namespace dravnik::core

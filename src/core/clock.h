#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// A local calendar date and time, as the operator's wall clock shows it.
struct LocalDateTime {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

std::string formatDate(const LocalDateTime& t); // "dd.mm.yy"
std::string formatTime(const LocalDateTime& t); // "hh:mm:ss", 24-hour clock

// Reads "dd.mm.yy hh:mm:ss" exactly as formatDate and formatTime write it (years
// 2000..2099); nullopt for anything else, an impossible date included.
std::optional<LocalDateTime> parseDateTime(std::string_view text);

// Seconds from one wall-clock reading to a later one, counted on the calendar.
long long secondsBetween(const LocalDateTime& from, const LocalDateTime& to);

// A wall-clock reading as seconds from 1970-01-01 00:00:00 on the same
// calendar (no time zone: a day is always 86,400 of them), and back.
long long calendarSeconds(const LocalDateTime& t);
LocalDateTime fromCalendarSeconds(long long seconds);
// 0 for Monday ... 6 for Sunday.
int weekdayOf(const LocalDateTime& t);

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
};

// The machine's local time.
class SystemClock final : public Clock {
public:
    LocalDateTime now() const override;
};

} // namespace dravnik::core

#include "core/clock.h"

#include <ctime>

namespace dravnik::core {
namespace {

// "dd.mm.yy" or "hh:mm:ss", written digit by digit: every journal line
// and row is stamped, and a formatted print cost more than the rest of the line.
std::string twoDigits3(int a, char sep1, int b, char sep2, int c)
{
    std::string text(8, '0');
    const auto put = [&text](std::size_t at, int value) {
        value = (value % 100 + 100) % 100;
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    put(0, a);
    text[2] = sep1;
    put(3, b);
    text[5] = sep2;
    put(6, c);
    return text;
}

int twoDigitsAt(std::string_view text, std::size_t at)
{
    const char high = text[at];
    const char low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') {
        return -1;
    }
    return (high - '0') * 10 + (low - '0');
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

long long secondsSinceEpoch(const LocalDateTime& t)
{
    return daysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL + t.minute * 60LL + t.second;
}

} // namespace

std::optional<LocalDateTime> parseDateTime(std::string_view text)
{
    static constexpr std::string_view kShape = "dd.mm.yy hh:mm:ss";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool separator = kShape[i] == '.' || kShape[i] == ' ' || kShape[i] == ':';
        if (separator && text[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    LocalDateTime t;
    const int fields[] = {twoDigitsAt(text, 0), twoDigitsAt(text, 3), twoDigitsAt(text, 6),
                          twoDigitsAt(text, 9), twoDigitsAt(text, 12), twoDigitsAt(text, 15)};
    for (const int field : fields) {
        if (field < 0) {
            return std::nullopt;
        }
    }
    t.day = fields[0];
    t.month = fields[1];
    t.year = 2000 + fields[2];
    t.hour = fields[3];
    t.minute = fields[4];
    t.second = fields[5];
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23
        || t.minute > 59 || t.second > 59) {
        return std::nullopt;
    }
    return t;
}

long long secondsBetween(const LocalDateTime& from, const LocalDateTime& to)
{
    return secondsSinceEpoch(to) - secondsSinceEpoch(from);
}

long long calendarSeconds(const LocalDateTime& t) { return secondsSinceEpoch(t); }

LocalDateTime fromCalendarSeconds(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The inverse of daysFromCivil.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

int weekdayOf(const LocalDateTime& t)
{
    // 1970-01-01 was a Thursday.
    const long long days = daysFromCivil(t.year, t.month, t.day);
    return static_cast<int>(((days + 3) % 7 + 7) % 7);
}

std::string formatDate(const LocalDateTime& t) { return twoDigits3(t.day, '.', t.month, '.', t.year); }
std::string formatTime(const LocalDateTime& t) { return twoDigits3(t.hour, ':', t.minute, ':', t.second); }

LocalDateTime SystemClock::now() const
{
    const std::time_t seconds = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

} // namespace dravnik::core

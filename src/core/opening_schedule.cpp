#include "core/opening_schedule.h"

#include "core/clock.h"
#include "core/text_lines.h"

#include <algorithm>
#include <charconv>

namespace dravnik::core {
namespace {

constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> kUkrainianDays = {"пн", "вт", "ср", "чт", "пт", "сб", "нд"};
constexpr long long kDay = 86400;

std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

// "hh:mm", 00:00 .. 24:00.
std::optional<int> minuteOfDay(std::string_view text)
{
    text = trimmed(text);
    if (text.size() != 5 || text[2] != ':') {
        return std::nullopt;
    }
    int hour = -1;
    int minute = -1;
    std::from_chars(text.data(), text.data() + 2, hour);
    std::from_chars(text.data() + 3, text.data() + 5, minute);
    if (hour < 0 || minute < 0 || minute > 59 || hour * 60 + minute > 1440) {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

std::optional<std::vector<OpenWindow>> windows(std::string_view text)
{
    std::vector<OpenWindow> result;
    text = trimmed(text);
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : trimmed(text.substr(comma + 1));
        const auto dash = part.find('-');
        if (dash == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<int> from = minuteOfDay(part.substr(0, dash));
        const std::optional<int> to = minuteOfDay(part.substr(dash + 1));
        if (!from || !to || *from >= *to) {
            return std::nullopt;
        }
        result.push_back({*from, *to});
    }
    std::sort(result.begin(), result.end(), [](const OpenWindow& a, const OpenWindow& b) { return a.from < b.from; });
    return result;
}

std::optional<int> dayIndex(std::string_view key)
{
    for (std::size_t i = 0; i < kDays.size(); ++i) {
        if (key == kDays[i] || key == kUkrainianDays[i]) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace

ScheduleReading readOpeningSchedule(const std::vector<std::pair<std::string, std::string>>& lines)
{
    ScheduleReading reading;
    OpeningSchedule schedule;
    std::array<bool, 7> named{};
    std::optional<std::vector<OpenWindow>> everyOtherDay;
    for (const auto& line : lines) {
        const std::string& rawKey = line.first;
        const std::string& value = line.second;
        const std::string key = lower(trimmed(rawKey));
        const auto problem = [&reading, &rawKey](const std::string& what) {
            reading.problems.push_back("розклад, «" + rawKey + "»: " + what);
        };
        if (key == "tolerance") {
            int minutes = -1;
            const std::string_view text = trimmed(value);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
            if (text.empty() || error != std::errc{} || end != text.data() + text.size() || minutes < 0 ||
                minutes > 1440) {
                problem("допуск має бути числом хвилин");
            } else {
                schedule.toleranceMinutes = minutes;
            }
        } else if (key == "open_check") {
            const std::string answer = lower(trimmed(value));
            if (answer != "yes" && answer != "no" && answer != "так" && answer != "ні") {
                problem("має бути yes або no");
            } else {
                schedule.openCheck = answer == "yes" || answer == "так";
            }
        } else if (const std::optional<std::vector<OpenWindow>> parsed = windows(value); !parsed) {
            problem("вікна пишуться як 08:00-13:00,14:00-19:00");
        } else if (key == "*") {
            everyOtherDay = parsed;
        } else if (key == "holiday") {
            schedule.holiday = parsed;
        } else if (const std::optional<int> day = dayIndex(key)) {
            schedule.week[static_cast<std::size_t>(*day)] = *parsed;
            named[static_cast<std::size_t>(*day)] = true;
        } else {
            problem("невідомий ключ");
        }
    }
    if (everyOtherDay) {
        for (std::size_t day = 0; day < named.size(); ++day) {
            if (!named[day]) {
                schedule.week[day] = *everyOtherDay;
            }
        }
    }
    reading.schedule = schedule;
    return reading;
}

HolidaysReading readHolidays(std::string_view text)
{
    HolidaysReading reading;
    int number = 0;
    std::size_t start = 0;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        line = trimmed(line.substr(0, line.find(';')));
        if (line.ends_with('\r')) {
            line = trimmed(line.substr(0, line.size() - 1));
        }
        if (line.empty()) {
            continue;
        }
        if (const std::optional<CalendarDate> date = parseCalendarDate(line)) {
            reading.dates.insert(*date);
        } else {
            reading.badLines.push_back(number);
        }
    }
    return reading;
}

std::vector<std::pair<long long, long long>> openIntervals(const OpeningSchedule& schedule,
                                                           const std::set<CalendarDate>& holidays, long long from,
                                                           long long to)
{
    std::vector<std::pair<long long, long long>> intervals;
    const long long firstDay = (from >= 0 ? from : from - kDay + 1) / kDay;
    for (long long day = firstDay; day * kDay < to; ++day) {
        const LocalDateTime midnight = fromCalendarSeconds(day * kDay);
        const std::vector<OpenWindow>* windows = &schedule.week[static_cast<std::size_t>(weekdayOf(midnight))];
        if (holidays.contains(dateOf(midnight))) {
            static const std::vector<OpenWindow> kClosed;
            windows = schedule.holiday ? &*schedule.holiday : &kClosed;
        }
        for (const OpenWindow& window : *windows) {
            const long long start = day * kDay + window.from * 60LL;
            const long long end = day * kDay + window.to * 60LL;
            if (!intervals.empty() && intervals.back().second >= start) {
                intervals.back().second = std::max(intervals.back().second, end); // on past midnight
            } else {
                intervals.emplace_back(start, end);
            }
        }
    }
    return intervals;
}

} // namespace dravnik::core

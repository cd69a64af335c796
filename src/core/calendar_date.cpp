#include "core/calendar_date.h"

#include <cstdio>

namespace dravnik::core {

std::optional<CalendarDate> parseCalendarDate(std::string_view text)
{
    // Both forms become the journal's, whose reader knows the calendar.
    std::string journalForm;
    if (text.size() == 8) {
        journalForm = text;
    } else if (text.size() == 10 && text.starts_with("20") && text[4] == '-' && text[7] == '-') {
        journalForm.append(text.substr(8, 2)).append(".").append(text.substr(5, 2)).append(".").append(text.substr(2, 2));
    } else {
        return std::nullopt;
    }
    const std::optional<LocalDateTime> midnight = parseDateTime(journalForm + " 00:00:00");
    return midnight ? std::optional(dateOf(*midnight)) : std::nullopt;
}

std::string formatIsoDate(const CalendarDate& date)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year % 10000, date.month % 100, date.day % 100);
    return buffer;
}

} // namespace dravnik::core

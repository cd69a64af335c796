#include "core/journal_record.h"

#include <cstring>

namespace dravnik::core {
namespace {

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// The number of two decimal digits, or -1.
int twoDigits(const char* at)
{
    const unsigned high = static_cast<unsigned char>(at[0]) - '0';
    const unsigned low = static_cast<unsigned char>(at[1]) - '0';
    return high < 10 && low < 10 ? static_cast<int>(high * 10 + low) : -1;
}

} // namespace

std::optional<JournalRecord> parseJournalLine(std::string_view line) { return JournalLineParser().parse(line); }

bool isUnfinishedJournalLine(std::string_view text)
{
    // What each position holds: a digit, a capital letter, that very byte,
    // or anything (the report's own fields).
    static constexpr std::string_view kShape = "99.99.99 99:99:99 AAA: ****->****->**->***";
    static_assert(kShape.size() == kJournalLineLength);
    if (text.empty() || text.size() >= kJournalLineLength) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char shape = kShape[i];
        const bool fits = shape == '*' || (shape == '9' ? c >= '0' && c <= '9' : shape == 'A' ? isCapital(c) : c == shape);
        if (!fits) {
            return false;
        }
    }
    return true;
}

std::optional<JournalRecord> JournalLineParser::parse(std::string_view line)
{
    // Offsets from 0: date 0-7, time 9-16, " TAG: " 17-22, account 23, "->"
    // 27, key 29, "->" 33, group 35, "->" 37, zone 39.
    if (line.size() != kJournalLineLength) {
        return std::nullopt;
    }
    const char* p = line.data();
    if (p[8] != ' ' || p[11] != ':' || p[14] != ':' || p[17] != ' ' || !isCapital(p[18]) || !isCapital(p[19]) ||
        !isCapital(p[20]) || p[21] != ':' || p[22] != ' ' || p[27] != '-' || p[28] != '>' || p[33] != '-' ||
        p[34] != '>' || p[37] != '-' || p[38] != '>') {
        return std::nullopt;
    }
    const int hour = twoDigits(p + 9);
    const int minute = twoDigits(p + 12);
    const int second = twoDigits(p + 15);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    if (!m_date || std::memcmp(p, m_dateText, sizeof m_dateText) != 0) {
        const std::optional<CalendarDate> date = parseCalendarDate(line.substr(0, 8));
        if (!date) {
            return std::nullopt;
        }
        std::memcpy(m_dateText, p, sizeof m_dateText);
        m_date = date;
    }
    return JournalRecord{{m_date->year, m_date->month, m_date->day, hour, minute, second},
                         std::string_view(p + 18, 3),
                         std::string_view(p + 23, 4),
                         std::string_view(p + 29, 4),
                         std::string_view(p + 35, 2),
                         std::string_view(p + 39, 3)};
}

} // namespace dravnik::core

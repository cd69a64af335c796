#pragma once

#include "core/calendar_date.h"
#include "core/clock.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace dravnik::core {

// "dd.mm.yy hh:mm:ss TAG: AAAA->QCCC->GG->ZZZ": one journaled report.
inline constexpr std::size_t kJournalLineLength = 42;

// The fields of a journal line, as views into it (Windows-1251 bytes).
struct JournalRecord {
    LocalDateTime when;
    std::string_view tag;     // three capital letters: TCP, COM, GRF, TST, SIA, ...
    std::string_view account; // 4 bytes
    std::string_view key;     // qualifier and code as received, e.g. "E130"
    std::string_view group;   // 2 bytes
    std::string_view zone;    // 3 bytes
};

// nullopt for a line that is not a journal line: another length, a date or
// time that does not exist, a tag that is not three capital letters, or
// separators out of place. The fields themselves may hold any bytes.
std::optional<JournalRecord> parseJournalLine(std::string_view line);

// Whether text is the beginning of a journal line and no more: what a write
// cut short by a crash leaves at the end of the file. Empty text is not.
bool isUnfinishedJournalLine(std::string_view text);

// The same for lines read one after another. The lines of a file nearly all
// share their date with the line before, so the calendar is consulted only
// when the date changes: a year of history reads at the pace of the disk.
class JournalLineParser final {
public:
    std::optional<JournalRecord> parse(std::string_view line);

private:
    char m_dateText[8] = {}; // "dd.mm.yy" of the last line with a valid date
    std::optional<CalendarDate> m_date;
};

} // namespace dravnik::core

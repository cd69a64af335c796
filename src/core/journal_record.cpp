#include "core/journal_record.h"

#include "core/calendar_date.h"

namespace dravnik::core {
namespace {

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

} // namespace

std::optional<JournalRecord> parseJournalLine(std::string_view line)
{
    // Offsets from 0: stamp 0-16, " TAG: " 17-22, account 23, "->" 27, key 29,
    // "->" 33, group 35, "->" 37, zone 39.
    if (line.size() != kJournalLineLength || line[17] != ' ' || !isCapital(line[18]) || !isCapital(line[19]) ||
        !isCapital(line[20]) || line[21] != ':' || line[22] != ' ' || line.substr(27, 2) != "->" ||
        line.substr(33, 2) != "->" || line.substr(37, 2) != "->") {
        return std::nullopt;
    }
    const std::optional<LocalDateTime> when = parseDateTime(line.substr(0, 17));
    if (!when) {
        return std::nullopt;
    }
    return JournalRecord{*when, line.substr(18, 3), line.substr(23, 4), line.substr(29, 4), line.substr(35, 2),
                         line.substr(39, 3)};
}

} // namespace dravnik::core

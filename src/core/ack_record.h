#pragma once

#include "core/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// One acknowledgement as Acks.txt keeps it, one line each:
// "dd.mm.yy hh:mm:ss" (when the operator acknowledged), a blank, the event's
// journal line exactly as events.txt has it, a blank, and how many whole
// seconds the event waited, e.g.
// "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 10".
// When an operator, a disposition or a comment is known, three fields
// follow, each after a TAB (a journal line has none of its own between
// blanks): the operator's name, the disposition's number (0: none) and the
// comment, e.g. "... 10<TAB>Іван<TAB>2<TAB>сусіди підтвердили". Without
// them the line is exactly as a desk without operators writes it.
struct AckRecord {
    LocalDateTime acknowledged;
    std::string journalLine; // bytes as in events.txt (Windows-1251)
    long long waitedSeconds = 0;
    std::string operatorName; // UTF-8; empty when nobody signed in
    int disposition = 0;      // number in the list of dispositions; 0: none
    std::string comment;      // UTF-8, one line

    friend bool operator==(const AckRecord&, const AckRecord&) = default;
};

// The line without its line break. In the operator's name and the comment,
// line breaks, tabs and other control characters become blanks, so a record
// stays one line of four or seven fields.
std::string composeAckLine(const AckRecord& record);

// Reads one line (without its line break). The journal line may hold blanks
// of its own, so the waiting time is what follows the last blank before the
// added fields. nullopt when a field is malformed: no valid time of
// acknowledgement, a journal line that does not start with its own valid
// date and time, a waiting time or a disposition that is not a plain decimal
// number (no sign, no leading zero), or other than three added fields. A
// line composeAckLine wrote reads back to the same record and bytes.
std::optional<AckRecord> parseAckLine(std::string_view line);

} // namespace dravnik::core

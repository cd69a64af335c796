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
struct AckRecord {
    LocalDateTime acknowledged;
    std::string journalLine; // bytes as in events.txt (Windows-1251)
    long long waitedSeconds = 0;

    friend bool operator==(const AckRecord&, const AckRecord&) = default;
};

// The line without its line break.
std::string composeAckLine(const AckRecord& record);

// Reads one line (without its line break). The journal line may hold blanks
// of its own, so the waiting time is what follows the last blank. nullopt
// when a field is malformed: no valid time of acknowledgement, a journal line
// that does not start with its own valid date and time, or a waiting time
// that is not a plain decimal number (no sign, no leading zero). A line read
// back composes to the same bytes.
std::optional<AckRecord> parseAckLine(std::string_view line);

} // namespace dravnik::core

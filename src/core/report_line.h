#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravnik::core {

// A report line: 21 bytes in the Sur-Gard receiver layout with a Contact ID
// payload. Positions in comments count from 1, as receivers document them.
//   1 message type "5" | 2-3 receiver | 4 line | 5 blank | 6-7 "18"
//   8-11 account | 12 qualifier | 13-15 event code | 16-17 group
//   18-20 zone or user | 21 terminator
inline constexpr std::size_t kReportLength = 21;

// The acceptance rule of the raw-text inputs: exactly 21 bytes, first "5".
bool isReport(std::string_view text);

// What ends a line on a stream: 0x14 as receivers send it, CR and LF as
// some senders and gateways do.
constexpr bool isLineTerminator(char c) { return c == '\x14' || c == '\r' || c == '\n'; }

// Field access by fixed position. The accessors never read past the end of
// a short line: a missing field is empty (or '\0' for a single character).
std::string_view account(std::string_view line);   // 8-11
char qualifier(std::string_view line);              // 12
std::string_view eventKey(std::string_view line);  // 12-15, e.g. "E130"
char categoryDigit(std::string_view line);          // 13
std::string_view eventCode(std::string_view line); // 13-15
std::string_view group(std::string_view line);     // 16-17
std::string_view zone(std::string_view line);      // 18-20

// Some senders put the Contact ID qualifier digit where the line has its
// letter: 1 a new event, 3 a restore, 6 still present. The row reads them as
// E, R and P; the journal keeps the line as received.
char shownQualifier(std::string_view line);
std::string shownEventKey(std::string_view line); // eventKey with the qualifier as shown
std::string shownKey(std::string_view key);       // the same for a key alone, e.g. "1130" -> "E130"

bool isRestore(std::string_view line); // shown qualifier "R", upper case only

// A receiver heartbeat: "1", the receiver and line digits (as in "1011" or
// "1RRLLL"), blanks, "@", blanks and a terminator (0x14, CR or LF), e.g.
// "1011           @    " 0x14. It is answered, never journaled.
bool isReceiverHeartbeat(std::string_view frame);

// Where a report came from.
enum class PortTag { Tcp, Com, Grf, Tst, Srv, Sia, Sch };

std::string_view tagText(PortTag tag);       // "TCP", "COM", ...
std::string_view journalPrefix(PortTag tag); // " TCP: "; empty for SRV, which is never journaled
// The tag a journaled line names ("TCP", ...); TCP for a tag this build
// does not know (the row's port cell then shows the text as journaled).
PortTag portTagOf(std::string_view text);

// A line made from its fields, for events that reach the console in another
// format: "5010 18" + account + qualifier + code + group + zone + "$".
std::string makeReportLine(std::string_view account, char qualifier, std::string_view code, std::string_view group,
                           std::string_view zone);

// A line the console makes up itself (supervision events, command echoes):
// makeReportLine with group "00" and zone "000".
std::string makeSystemLine(std::string_view account, char qualifier, std::string_view code);

} // namespace dravnik::core

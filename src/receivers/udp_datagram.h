#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

inline constexpr std::size_t kDatagramLength = 16;
inline constexpr std::string_view kUdpAnswer = "OK";

// The report line of a 16-byte event datagram: "5001 18", the four account
// bytes as hex digits (0-9, then A-F for 10-15, as the zone's), "R" for a
// qualifier byte of 3 else "E", six digit bytes (10-15 give "9"), the zone
// byte as two upper-case hex digits, DC4: always 21 bytes. Any other length
// is not an event, and neither is a datagram with a byte above 15 in a digit
// position (see isGarbledEvent): nullopt.
std::optional<std::string> datagramToReportLine(std::string_view datagram);

// A datagram of an event's length with a byte above 15 where a digit
// belongs: no sender's digit, so no object it could be journaled under.
bool isGarbledEvent(std::string_view datagram);

} // namespace dravnik::receivers

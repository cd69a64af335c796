#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

inline constexpr std::size_t kDatagramLength = 16;
inline constexpr std::string_view kUdpAnswer = "OK";

// The report line of a 16-byte event datagram: "5001 18", the four account
// bytes in decimal, "R" for a qualifier byte of 3 else "E", six digit bytes
// (values above 9 give "9"), the zone byte as two upper-case hex digits, DC4.
// Any other length is not an event: nullopt. Account bytes above 9 make the
// line longer than 21 bytes, as the senders' format allows.
std::optional<std::string> datagramToReportLine(std::string_view datagram);

} // namespace dravnik::receivers

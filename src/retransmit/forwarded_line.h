#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::retransmit {

// The receiver line the station gets for one journal line of exactly 42
// characters: "5000 18" + account + qualifier + code + group + zone + 0x14,
// fields copied as they stand. Any other length gives nothing.
std::optional<std::string> forwardedLine(std::string_view journalLine);

// A periodic test report (event code 602) in a 42-character journal line.
bool isPeriodicTest(std::string_view journalLine);

// What the station gets when there is nothing to forward.
inline constexpr std::string_view kHeartbeatLine = "1011           @    \x14";

} // namespace dravnik::retransmit

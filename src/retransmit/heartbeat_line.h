#pragma once

#include <string_view>

namespace dravnik::retransmit {

// What the station gets when there is nothing to forward.
inline constexpr std::string_view kHeartbeatLine = "1011           @    \x14";

} // namespace dravnik::retransmit

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dravnik::receivers {

// The links a DC-09 message carries in its extended data: the [V...] block
// that points to a verification photo or video clip, and a web or stream
// address in any other block; items are separated by ",". Only http://,
// https:// and rtsp:// addresses of printable characters without blanks are
// links (an operator may open them), at most kMaxLinks, in order.
inline constexpr std::size_t kMaxLinks = 8;
std::vector<std::string> dc09Links(const std::vector<std::string>& extended);

} // namespace dravnik::receivers

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dravnik::receivers {

// The server group's texts as the operator typed them, turned into what the
// sockets need. Failures throw std::runtime_error with the operator's message.

// A port: decimal digits (blanks around them allowed), 1 to 65535. A text
// that is no integer gives "'<text>' is not a valid integer value"; 0 and
// numbers above 65535 are refused, as no panel could reach such a server.
std::uint16_t parsePort(std::string_view text);

// The open connections one sender address may hold: decimal digits, 1 to
// kLargestSourceCap.
int parseSourceCap(std::string_view text);

// A listen address: four decimal numbers 0..255 separated by dots, blanks
// around each allowed (a masked edit pads them). "0.0.0.0" means every
// local address. Octets in network order.
std::array<std::uint8_t, 4> parseIpv4(std::string_view text);

} // namespace dravnik::receivers

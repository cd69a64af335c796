#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dravnik::sim {

// Where a panel sends: an IPv4 address in dotted form and a port.
struct Endpoint {
    std::string host;
    std::uint16_t port = 0;
};

// "HOST:PORT" with HOST an IPv4 literal or "localhost" (taken as 127.0.0.1)
// and PORT 1..65535. No name look-up: the simulator must not wait on DNS.
// Throws std::invalid_argument with the reason.
Endpoint parseEndpoint(std::string_view text);

} // namespace dravnik::sim

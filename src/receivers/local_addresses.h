#pragma once

#include <string>
#include <vector>

namespace dravnik::receivers {

// The computer's IPv4 addresses in dotted form, as panels would be told to
// reach it: those of the running network interfaces, in interface order.
// Loopback addresses count only when there is nothing else, as a host with
// no network still answers to its own name there.
std::vector<std::string> localIpv4Addresses();

} // namespace dravnik::receivers

#include "receivers/connection_choice.h"

#include <algorithm>
#include <unordered_map>

namespace dravnik::receivers {

std::size_t connectionToClose(const std::vector<core::IpAddress>& open, const core::IpAddress& newcomer)
{
    std::unordered_map<core::IpAddress, int, core::IpAddressHash> held{{newcomer, 1}};
    int most = 1;
    for (const core::IpAddress& source : open) {
        most = std::max(most, ++held[source]);
    }
    // Some open connection always qualifies: when only the newcomer's address
    // holds the most, that is one connection and every open one ties with it.
    const auto oldest =
        std::find_if(open.begin(), open.end(), [&](const core::IpAddress& source) { return held[source] == most; });
    return static_cast<std::size_t>(oldest - open.begin());
}

} // namespace dravnik::receivers

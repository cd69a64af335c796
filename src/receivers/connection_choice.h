#pragma once

#include "core/ip_address.h"

#include <cstddef>
#include <iterator>
#include <list>
#include <vector>

namespace dravnik::receivers {

// The open connection that a new one closes at the connection limit, given
// the sender address of each open connection, oldest first (not empty), and
// the newcomer's: the oldest connection of the address that holds the most,
// the newcomer counted, so a flood from one address closes its own
// connections and not the panels', and a panel that connects again closes
// its own stale connection. Where addresses tie for the most (every panel on
// one connection of its own), the oldest of their connections. The newcomer
// itself is always served. Returns a position in `open`.
std::size_t connectionToClose(const std::vector<core::IpAddress>& open, const core::IpAddress& newcomer);

// The same over an input's open connections, each with its `sender`.
template <typename Connection>
typename std::list<Connection>::iterator connectionToClose(std::list<Connection>& open,
                                                           const core::IpAddress& newcomer)
{
    std::vector<core::IpAddress> senders;
    senders.reserve(open.size());
    for (const Connection& connection : open) {
        senders.push_back(connection.sender);
    }
    return std::next(open.begin(), static_cast<std::ptrdiff_t>(connectionToClose(senders, newcomer)));
}

} // namespace dravnik::receivers

#pragma once

#include "core/ip_address.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace dravnik::receivers {

// The share of a stream input (TCP, DC-09) one sender address may take, so
// that one address, a flood or a broken sender, cannot starve the panels.

// Open connections per sender address by default. A gateway with many
// panels behind it (NAT) needs more: the operator sets it in the server group.
inline constexpr int kDefaultSourceCap = 20;
inline constexpr int kLargestSourceCap = 300;

// New connections of each sender address, paced: up to the source cap (at
// least kDefaultSourceCap) at once, then as many a second. A sender faster
// than that is turned away at the accept, as cheaply as the system allows, so
// a reconnect storm costs the event loop little and never the other senders'
// share; the panels behind a gateway all reconnecting after an outage get in
// at once.
class SourcePace final {
public:
    explicit SourcePace(int sourceCap);

    // True when the sender may open a connection at nowMs (a steady clock's
    // milliseconds); counts it.
    bool admits(const core::IpAddress& sender, std::int64_t nowMs);

    std::size_t trackedSenders() const { return m_due.size(); }

private:
    std::int64_t m_intervalMs;
    std::int64_t m_burstMs;
    // When each sender's allowance is whole again; a sender whose time has
    // passed is as good as forgotten.
    std::unordered_map<core::IpAddress, std::int64_t, core::IpAddressHash> m_due;
};

// Whether a connection still sends anything that passes. One that has sent
// nothing but frames that fail (bad CRC, junk) for kHopelessAfterMs is
// hopeless and closed: it only costs the others their time, and a real
// sender loses one reconnect at most.
class FailureWatch final {
public:
    static constexpr std::int64_t kHopelessAfterMs = 5000;

    void passed() { m_failingSinceMs.reset(); }
    // A frame failed at nowMs; true when the connection is hopeless now.
    bool failed(std::int64_t nowMs);

private:
    std::optional<std::int64_t> m_failingSinceMs;
};

} // namespace dravnik::receivers

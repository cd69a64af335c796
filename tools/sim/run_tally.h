#pragma once

#include "sim/latency_stats.h"
#include "sim/replies.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dravnik::sim {

// What a panel or receiver run counted, over all its connections.
struct RunTally {
    std::int64_t requested = 0;
    std::int64_t sent = 0;
    std::int64_t acknowledged = 0;
    std::int64_t commands = 0;
    std::int64_t unanswered = 0; // no reply within the time-out, or the connection ended first
    std::int64_t unexpected = 0; // a reply the console never sends
    std::int64_t connectionsFailed = 0;
    std::int64_t heartbeatsSent = 0;
    std::int64_t heartbeatsAnswered = 0;
    LatencyStats latency;
    double elapsedMs = 0;

    void record(const Reply& reply, double latencyMs);

    // Every requested report sent and properly answered, every heartbeat
    // answered and no connection lost: the run exits 0 only then.
    bool complete() const;
};

std::string summaryJson(const RunTally& tally, std::string_view mode);
std::string summaryText(const RunTally& tally); // a few lines, each ending in '\n'

} // namespace dravnik::sim

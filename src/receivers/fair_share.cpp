#include "receivers/fair_share.h"

#include <algorithm>

namespace dravnik::receivers {
namespace {

// Past this many senders, those whose allowance is whole are forgotten.
constexpr std::size_t kSendersBeforePruning = 1024;

} // namespace

namespace {

int connectionsAtOnce(int sourceCap) { return std::clamp(sourceCap, kDefaultSourceCap, kLargestSourceCap); }

} // namespace

SourcePace::SourcePace(int sourceCap)
    : m_intervalMs(1000 / connectionsAtOnce(sourceCap)), m_burstMs(m_intervalMs * (connectionsAtOnce(sourceCap) - 1))
{
}

bool SourcePace::admits(const core::IpAddress& sender, std::int64_t nowMs)
{
    if (m_due.size() > kSendersBeforePruning) {
        std::erase_if(m_due, [nowMs](const auto& entry) { return entry.second <= nowMs; });
    }
    // The allowance as a time: each connection moves it one interval ahead,
    // the clock catches up with it; a burst may run it ahead by burst.
    std::int64_t& due = m_due.try_emplace(sender, nowMs).first->second;
    const std::int64_t start = std::max(due, nowMs);
    if (start - nowMs > m_burstMs) {
        return false;
    }
    due = start + m_intervalMs;
    return true;
}

bool FailureWatch::failed(std::int64_t nowMs)
{
    if (!m_failingSinceMs) {
        m_failingSinceMs = nowMs;
    }
    return nowMs - *m_failingSinceMs >= kHopelessAfterMs;
}

} // namespace dravnik::receivers

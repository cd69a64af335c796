#include "receivers/receiver_link.h"

#include <algorithm>

namespace dravnik::receivers {

bool ReceiverLink::spoke(bool heartbeat)
{
    if (heartbeat) {
        if (m_sinceHeartbeat > 0) {
            m_period = m_sinceHeartbeat;
        }
        m_sinceHeartbeat = 0;
    }
    m_sinceFrame = 0;
    const bool wasSilent = m_silent;
    m_silent = false;
    return wasSilent;
}

bool ReceiverLink::secondPassed()
{
    if (m_sinceHeartbeat < 0) {
        return false; // a receiver without heartbeats may be quiet for hours
    }
    ++m_sinceHeartbeat;
    ++m_sinceFrame;
    if (m_silent || m_sinceFrame <= silenceLimit()) {
        return false;
    }
    m_silent = true;
    return true;
}

int ReceiverLink::silenceLimit() const
{
    if (m_sinceHeartbeat < 0) {
        return 0;
    }
    return std::max(kMinimumSilenceSeconds, kPeriodsOfSilence * m_period);
}

} // namespace dravnik::receivers

#include "sim/pacer.h"

#include <algorithm>

namespace dravnik::sim {

Pacer::Pacer(double perSecond)
    : m_intervalNs(perSecond > 0 ? static_cast<std::int64_t>(1e9 / perSecond) : 0)
{
}

std::int64_t Pacer::reserveDelayNs(std::int64_t nowNs)
{
    if (m_intervalNs == 0) {
        return 0;
    }
    const std::int64_t slot = std::max(nowNs, m_nextNs);
    m_nextNs = slot + m_intervalNs;
    return slot - nowNs;
}

} // namespace dravnik::sim

#pragma once

#include <cstdint>

namespace dravnik::sim {

// Spreads sends evenly so that all connections together keep to a total
// rate. Slots are handed out in order; a late caller does not earn a burst.
class Pacer final {
public:
    // perSecond <= 0: no limit.
    explicit Pacer(double perSecond);

    // Reserves the next slot and tells how long to wait for it.
    std::int64_t reserveDelayNs(std::int64_t nowNs);

private:
    std::int64_t m_intervalNs = 0;
    std::int64_t m_nextNs = 0;
};

} // namespace dravnik::sim

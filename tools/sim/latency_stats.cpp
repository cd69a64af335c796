#include "sim/latency_stats.h"

#include <algorithm>
#include <cmath>

namespace dravnik::sim {

std::optional<double> LatencyStats::percentile(double p) const
{
    if (m_samples.empty()) {
        return std::nullopt;
    }
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(m_samples.size())));
    const std::size_t index = std::clamp<std::size_t>(rank, 1, m_samples.size()) - 1;
    std::vector<double> sorted = m_samples;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
    return sorted[index];
}

} // namespace dravnik::sim

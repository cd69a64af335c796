#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace dravnik::sim {

// Reply latencies of a run, in milliseconds. Keeps every sample so that the
// percentiles are exact (nearest rank), not estimated.
class LatencyStats final {
public:
    void add(double milliseconds) { m_samples.push_back(milliseconds); }
    std::size_t count() const { return m_samples.size(); }

    // p in (0, 100]; nullopt without samples.
    std::optional<double> percentile(double p) const;
    std::optional<double> max() const { return percentile(100); }

private:
    std::vector<double> m_samples;
};

} // namespace dravnik::sim

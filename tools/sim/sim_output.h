#pragma once

#include <string>

namespace dravnik::sim {

// Where the simulator speaks. With --json stdout carries only the final
// summary object, so scripts can read the last line; errors always go to
// stderr.
class SimOutput final {
public:
    explicit SimOutput(bool json)
        : m_json(json)
    {
    }

    bool json() const { return m_json; }

    void event(const std::string& line) const;   // stdout, not in JSON mode
    void summary(const std::string& text) const; // stdout, always
    void error(const std::string& line) const;   // stderr, "dravnik-sim: " first

private:
    bool m_json;
};

} // namespace dravnik::sim

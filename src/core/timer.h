#pragma once

#include <functional>

namespace dravnik::core {

// A repeating timer owned by the desk; layers may change its period.
class IntervalTimer {
public:
    virtual ~IntervalTimer() = default;
    virtual void setInterval(int milliseconds) = 0; // 0 stops it
    virtual int interval() const = 0;
};

// Runs a task once, later, on the same event loop (never nested).
using Defer = std::function<void(int delayMilliseconds, std::function<void()> task)>;

} // namespace dravnik::core

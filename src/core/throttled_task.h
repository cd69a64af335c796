#pragma once

#include "core/timer.h"

#include <functional>
#include <memory>

namespace dravnik::core {

// A task that runs on the next turn when it has not run for a while, and
// otherwise once at the end of that while however often it was asked
// meanwhile: a single change is told at once, a flood of them costs one run
// per interval. It may ask for itself again while it runs. Destroying it
// cancels a run still due.
class ThrottledTask final {
public:
    ThrottledTask(Defer defer, int intervalMilliseconds, std::function<void()> task);

    void ask();
    // From the next run on, the while it rests after each.
    void setInterval(int milliseconds) { m_state->interval = milliseconds; }

private:
    struct State {
        std::function<void()> task;
        int interval = 0;
        bool scheduled = false; // a run on the next turn
        bool resting = false;   // it ran less than an interval ago
        bool asked = false;     // asked while resting
    };
    static void run(const std::shared_ptr<State>& state, const Defer& defer);

    Defer m_defer;
    std::shared_ptr<State> m_state;
};

} // namespace dravnik::core

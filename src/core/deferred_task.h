#pragma once

#include "core/timer.h"

#include <functional>
#include <memory>

namespace dravnik::core {

// A task that runs a while after it is asked for, once however often it was
// asked meanwhile: a flood of changes costs one run. It may ask for itself
// again while it runs. Destroying it cancels a run still due.
class DeferredTask final {
public:
    DeferredTask(Defer defer, int delayMilliseconds, std::function<void()> task);

    void ask();
    bool due() const { return m_state->due; }

private:
    struct State {
        std::function<void()> task;
        bool due = false;
    };

    Defer m_defer;
    int m_delayMilliseconds;
    std::shared_ptr<State> m_state;
};

} // namespace dravnik::core

#include "core/deferred_task.h"

namespace dravnik::core {

DeferredTask::DeferredTask(Defer defer, int delayMilliseconds, std::function<void()> task)
    : m_defer(std::move(defer)), m_delayMilliseconds(delayMilliseconds),
      m_state(std::make_shared<State>(State{std::move(task)}))
{
}

void DeferredTask::ask()
{
    if (m_state->due) {
        return;
    }
    m_state->due = true;
    m_defer(m_delayMilliseconds, [state = std::weak_ptr<State>(m_state)] {
        if (const auto live = state.lock()) {
            live->due = false;
            live->task();
        }
    });
}

} // namespace dravnik::core

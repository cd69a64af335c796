#include "core/throttled_task.h"

namespace dravnik::core {

ThrottledTask::ThrottledTask(Defer defer, int intervalMilliseconds, std::function<void()> task)
    : m_defer(std::move(defer)), m_state(std::make_shared<State>(State{std::move(task), intervalMilliseconds}))
{
}

void ThrottledTask::ask()
{
    if (m_state->scheduled) {
        return;
    }
    if (m_state->resting) {
        m_state->asked = true;
        return;
    }
    m_state->scheduled = true;
    m_defer(0, [state = std::weak_ptr<State>(m_state), defer = m_defer] {
        if (const auto live = state.lock()) {
            live->scheduled = false;
            run(live, defer);
        }
    });
}

void ThrottledTask::run(const std::shared_ptr<State>& state, const Defer& defer)
{
    state->resting = true;
    state->task();
    defer(state->interval, [weak = std::weak_ptr<State>(state), defer] {
        const auto live = weak.lock();
        if (!live) {
            return;
        }
        live->resting = false;
        if (live->asked) {
            live->asked = false;
            run(live, defer);
        }
    });
}

} // namespace dravnik::core

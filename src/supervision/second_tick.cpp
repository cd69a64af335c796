#include "supervision/second_tick.h"

#include <exception>
#include <stdexcept>

namespace dravnik::supervision {
namespace {

constexpr int kTickMilliseconds = 1000;

} // namespace

SecondTick::SecondTick(const core::Clock& clock, core::ControlSet& controls, core::StatusBar& status,
                       core::ReportGuard& guard, core::IntervalTimer& timer, SupervisionList& supervision,
                       HistoryAutosave& autosave, std::string caption, TickHooks hooks)
    : m_clock(clock), m_controls(controls), m_mainForm(controls.at("MainForm")), m_status(status), m_guard(guard),
      m_timer(timer), m_supervision(supervision), m_autosave(autosave), m_caption(std::move(caption)),
      m_hooks(std::move(hooks)), m_noon(clock.now())
{
    // An empty hook would fail every tick, and silently: refuse it here.
    if (!m_hooks.countConnections || !m_hooks.followersForwarding || !m_hooks.watchInputs) {
        throw std::invalid_argument("the one-second tick needs every hook");
    }
}

void SecondTick::TimerSaveHistoryTimer()
{
    try {
        run();
    } catch (const std::exception&) {
        // The tick comes again in a second; a journal that cannot be written
        // shows itself through the journal's own health.
    }
}

void SecondTick::run()
{
    const core::LocalDateTime now = m_clock.now();
    m_noon.observe(now);

    m_status.setPanel(2, "З`єднань: " + std::to_string(m_hooks.countConnections()));
    m_timer.setInterval(kTickMilliseconds);
    m_controls.setCaption(m_mainForm, m_caption);
    m_status.showClock(now);

    m_supervision.SupervisionPass();
    m_hooks.watchInputs();
    m_guard.release();

    if (m_noon.dueAt(now) && !m_hooks.followersForwarding()) {
        m_noon.attempted();
        m_autosave.AutosaveHistory();
        m_noon.succeeded(now);
    }
}

} // namespace dravnik::supervision

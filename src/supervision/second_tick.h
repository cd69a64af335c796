#pragma once

#include "core/clock.h"
#include "core/controls.h"
#include "core/report_guard.h"
#include "core/status_bar.h"
#include "core/timer.h"
#include "supervision/history_autosave.h"
#include "supervision/noon_schedule.h"
#include "supervision/supervision_list.h"

#include <functional>
#include <string>

namespace dravnik::supervision {

// What the tick asks of the rest of the desk.
struct TickHooks {
    // Counts the open TCP connections, stores the figure as ConnectionCount
    // and returns it.
    std::function<int()> countConnections;
    // True while a follower of the journal (the retransmitter with its port
    // open, the MQTT publisher switched on) still has lines to pass on: the
    // noon history must not pull them away.
    std::function<bool()> followersForwarding;
    // Lets the inputs watch their links for silence and show what they refused.
    std::function<void()> watchInputs;
};

// The desk's one-second tick (TimerSaveHistory): connection count, window
// caption, clock, the supervision pass, the inputs' links, the end of any
// stale report guard, and the noon history. Any error ends the tick silently; the next tick
// starts afresh.
class SecondTick final {
public:
    // The controls must hold "MainForm", whose caption the tick keeps.
    SecondTick(const core::Clock& clock, core::ControlSet& controls, core::StatusBar& status, core::ReportGuard& guard,
               core::IntervalTimer& timer, SupervisionList& supervision, HistoryAutosave& autosave,
               std::string caption, TickHooks hooks);

    void TimerSaveHistoryTimer();

private:
    void run();

    const core::Clock& m_clock;
    core::ControlSet& m_controls;
    core::Control& m_mainForm;
    core::StatusBar& m_status;
    core::ReportGuard& m_guard;
    core::IntervalTimer& m_timer;
    SupervisionList& m_supervision;
    HistoryAutosave& m_autosave;
    std::string m_caption;
    TickHooks m_hooks;
    NoonSchedule m_noon;
};

} // namespace dravnik::supervision

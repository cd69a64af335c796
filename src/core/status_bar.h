#pragma once

#include "core/clock.h"
#include "core/signal.h"

#include <array>
#include <string>

namespace dravnik::core {

// The panels of the status bar, counted from 0: the four of the window's
// design and a fifth for the alarms waiting to be acknowledged.
class StatusBar final {
public:
    static constexpr int kPanelCount = 5;
    static constexpr int kAwaitingPanel = 4;

    static constexpr int kClockPanel = 1;

    StatusBar();
    const std::string& panel(int index) const;
    void setPanel(int index, std::string text); // notifies only on a change
    // The clock panel: "dd.mm.yy   hh:mm:ss".
    void showClock(const LocalDateTime& now) { setPanel(kClockPanel, formatDate(now) + "   " + formatTime(now)); }

    Signal<int, const std::string&> changed; // (panel, new text)

private:
    std::array<std::string, kPanelCount> m_panels;
};

} // namespace dravnik::core

#pragma once

#include "core/timer.h"

#include <QTimer>

#include <functional>

namespace dravnik::app {

// One of the desk's repeating timers: runs its handler on the event loop
// from creation on. An interval of 0 stops it, as an operator period of 0
// switches the heartbeat off.
class QtIntervalTimer final : public core::IntervalTimer {
public:
    QtIntervalTimer(int milliseconds, std::function<void()> handler)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(handler));
        setInterval(milliseconds);
    }

    void setInterval(int milliseconds) override
    {
        if (milliseconds <= 0) {
            m_timer.stop();
            m_interval = 0;
            return;
        }
        if (milliseconds == m_interval && m_timer.isActive()) {
            return;
        }
        m_interval = milliseconds;
        m_timer.start(milliseconds);
    }

    int interval() const override { return m_interval; }

private:
    QTimer m_timer;
    int m_interval = 0;
};

} // namespace dravnik::app

#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace dravnik::testing {

// Runs the event loop until the condition holds, by default for at most ten
// seconds: generous, as a busy machine may be slow, but never a fixed sleep.
// Wakes on every event and at least every few milliseconds to look again.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
{
    const QDeadlineTimer deadline(timeoutMilliseconds);
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace dravnik::testing

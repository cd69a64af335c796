#include "app/window/repaint_pace.h"

#include "app/window/redraw_pace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace dravnik::app {

RepaintPace::RepaintPace(QWidget& window) : QObject(&window), m_window(window)
{
    m_frameEnd.setSingleShot(true);
    m_frameEnd.setTimerType(Qt::PreciseTimer);
    // Asked again once the frame is over, the request passes and the window
    // paints everything that waited.
    connect(&m_frameEnd, &QTimer::timeout, this, [this] {
        QCoreApplication::postEvent(&m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    });
    window.installEventFilter(this);
}

bool RepaintPace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window || event->type() != QEvent::UpdateRequest) {
        return false;
    }
    if (!m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= kRedrawMilliseconds) {
        m_sinceRepaint.start();
        return false;
    }
    if (!m_frameEnd.isActive()) {
        m_frameEnd.start(static_cast<int>(kRedrawMilliseconds - m_sinceRepaint.elapsed()));
    }
    return true;
}

} // namespace dravnik::app

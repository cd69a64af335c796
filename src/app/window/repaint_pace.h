#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace dravnik::app {

// Repaints a window at most once a frame. Every report changes the table
// and the status bar; painted per change, a storm would spend on pixels the
// time the panels wait for their answers. A repaint asked for within a frame
// of the last one happens at the frame's end, with all that changed meanwhile.
class RepaintPace final : public QObject {
public:
    explicit RepaintPace(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QElapsedTimer m_sinceRepaint;
    QTimer m_frameEnd;
};

} // namespace dravnik::app

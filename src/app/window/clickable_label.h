#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace dravnik::app {

// A label the operator can click, as the port labels open the device list.
class ClickableLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            Q_EMIT clicked();
        }
        QLabel::mouseReleaseEvent(event);
    }
};

} // namespace dravnik::app

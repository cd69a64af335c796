#include "app/window/corner_group_box.h"

#include <algorithm>

namespace dravnik::app {
namespace {

constexpr int kRightInset = 6;

} // namespace

void CornerGroupBox::setCornerWidget(QWidget* corner)
{
    m_corner = corner;
    m_corner->setParent(this);
    // Its own background hides the frame line behind it.
    m_corner->setAutoFillBackground(true);
    m_corner->raise();
    placeCorner();
}

QSize CornerGroupBox::minimumSizeHint() const
{
    QSize size = QGroupBox::minimumSizeHint();
    if (m_corner != nullptr) {
        // The title starts a frame's inset from the left; a small gap keeps it off the corner.
        const int titleWidth = fontMetrics().horizontalAdvance(title()) + 2 * kRightInset + 8;
        size.setWidth(std::max(size.width(), titleWidth + m_corner->sizeHint().width() + kRightInset));
    }
    return size;
}

void CornerGroupBox::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeCorner();
}

void CornerGroupBox::placeCorner()
{
    if (m_corner == nullptr) {
        return;
    }
    const QSize size = m_corner->sizeHint();
    m_corner->setGeometry(width() - size.width() - kRightInset, 0, size.width(), size.height());
}

} // namespace dravnik::app

#include "app/window/corner_group_box.h"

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

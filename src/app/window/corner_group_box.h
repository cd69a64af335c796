#pragma once

#include <QGroupBox>

namespace dravnik::app {

// A group box with one small widget (an auto-connect check box) sitting on
// its top edge at the right end, over the frame line.
class CornerGroupBox final : public QGroupBox {
    Q_OBJECT
public:
    explicit CornerGroupBox(QWidget* parent = nullptr) : QGroupBox(parent) {}

    void setCornerWidget(QWidget* corner);

    // Room for the title and the corner widget side by side.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCorner();

    QWidget* m_corner = nullptr;
};

} // namespace dravnik::app

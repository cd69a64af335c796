#include "app/window/status_panels.h"

#include "core/status_warnings.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <array>

namespace dravnik::app {
namespace {

constexpr int kBarHeight = 29;
constexpr int kTextPadding = 8;

struct PanelLook {
    int width; // as designed; 0: shown only while it has something to say
    Qt::Alignment alignment;
    // A warning (reports can no longer be journaled, alarms wait) must be
    // read in full, and stand out.
    bool warning;
    // Takes the room the others leave; a text longer than that ends in "…"
    // and is read in full in its tooltip. Every other panel shows its text
    // whole, shrinking from its designed width only down to its text.
    bool stretches;
};

constexpr std::array<PanelLook, core::StatusBar::kPanelCount> kPanels = {{
    {400, Qt::AlignCenter, false, false},
    {300, Qt::AlignCenter, false, false},
    {200, Qt::AlignCenter, false, false},
    {50, Qt::AlignLeft | Qt::AlignVCenter, true, true},
    {0, Qt::AlignCenter, true, false},
}};

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// One panel of the bar: never narrower than its text, unless it is the one
// that stretches and elides. While a warning is up, the others ask only for
// the room their texts need, so the warning gets the rest.
class PanelLabel final : public QLabel {
public:
    PanelLabel(const PanelLook& look, const bool& warningUp) : m_look(look), m_warningUp(warningUp)
    {
        setAlignment(look.alignment);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
    }

    int textWidth() const
    {
        return QFontMetrics(font()).horizontalAdvance(text()) + 2 * frameWidth() + kTextPadding;
    }

    QSize sizeHint() const override
    {
        const int designed = m_warningUp && !m_look.warning ? 0 : m_look.width;
        return {std::max(designed, textWidth()), kBarHeight - 4};
    }
    QSize minimumSizeHint() const override
    {
        if (m_look.stretches) {
            return {text().isEmpty() ? m_look.width : std::min(textWidth(), 80), kBarHeight - 4};
        }
        return {textWidth(), kBarHeight - 4};
    }

    // Whether the whole text fits the panel as it stands now.
    bool showsAll() const { return textWidth() <= width(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_look.stretches || showsAll()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this); // the warning's red
        drawFrame(&painter);
        const QRect room = contentsRect().adjusted(kTextPadding / 2, 0, -kTextPadding / 2, 0);
        painter.drawText(room, static_cast<int>(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }

private:
    PanelLook m_look;
    const bool& m_warningUp;
};

void showWarning(PanelLabel& label, const PanelLook& look)
{
    const bool warning = !label.text().isEmpty();
    QFont font = label.font();
    font.setBold(warning);
    label.setFont(font);
    label.setStyleSheet(warning ? QStringLiteral("QLabel { color: white; background: rgb(200, 0, 0); }") : QString());
    label.setToolTip(label.text());
    // Its designed width while it has nothing to say; the rest of the bar once it has.
    label.setMaximumWidth(warning || !look.stretches ? QWIDGETSIZE_MAX : look.width);
    if (look.width == 0) {
        label.setVisible(warning);
    }
}

} // namespace

void bindStatusPanels(QStatusBar& bar, core::StatusBar& panels)
{
    bar.setFixedHeight(kBarHeight);
    // Lives as long as the bar the labels are in.
    auto* warningUp = new bool(!panels.panel(core::StatusWarnings::kPanel).empty());
    QObject::connect(&bar, &QObject::destroyed, [warningUp] { delete warningUp; });
    std::array<QPointer<PanelLabel>, core::StatusBar::kPanelCount> labels;
    for (int i = 0; i < core::StatusBar::kPanelCount; ++i) {
        const PanelLook& look = kPanels[static_cast<std::size_t>(i)];
        auto* label = new PanelLabel(look, *warningUp);
        label->setText(text(panels.panel(i)));
        label->setObjectName(QStringLiteral("StatusBar1.Panel%1").arg(i));
        bar.addWidget(label, look.stretches ? 1 : 0);
        labels[static_cast<std::size_t>(i)] = label;
    }
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        if (kPanels[i].warning) {
            showWarning(*labels[i], kPanels[i]);
        }
    }
    // The panels may outlive the labels; a guarded pointer knows.
    panels.changed.connect([labels, warningUp](int panel, const std::string& value) {
        const auto index = static_cast<std::size_t>(panel);
        const QPointer<PanelLabel>& label = labels.at(index);
        if (!label) {
            return;
        }
        label->setText(text(value));
        if (kPanels[index].warning) {
            showWarning(*label, kPanels[index]);
        }
        if (panel == core::StatusWarnings::kPanel && *warningUp != !value.empty()) {
            *warningUp = !value.empty();
            for (const QPointer<PanelLabel>& other : labels) {
                other->updateGeometry();
            }
        }
        label->updateGeometry();
    });
}

} // namespace dravnik::app

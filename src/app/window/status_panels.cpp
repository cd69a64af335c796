#include "app/window/status_panels.h"

#include "app/qt_defer.h"
#include "app/window/redraw_pace.h"
#include "core/status_warnings.h"
#include "core/throttled_task.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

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

// Restyles only when the warning comes or goes: a style sheet costs more
// than a storm's reports.
void showWarning(PanelLabel& label, const PanelLook& look, bool& shown)
{
    const bool warning = !label.text().isEmpty();
    label.setToolTip(label.text());
    if (warning == shown) {
        return;
    }
    shown = warning;
    QFont font = label.font();
    font.setBold(warning);
    label.setFont(font);
    label.setStyleSheet(warning ? QStringLiteral("QLabel { color: white; background: rgb(200, 0, 0); }") : QString());
    // Its designed width while it has nothing to say; the rest of the bar once it has.
    label.setMaximumWidth(warning || !look.stretches ? QWIDGETSIZE_MAX : look.width);
    if (look.width == 0) {
        label.setVisible(warning);
    }
}

// The labels following the desk's panels, a frame at a time: a panel that
// changed a hundred times since the last frame shows its newest text once.
class StatusPanels final : public QObject {
public:
    StatusPanels(QStatusBar& bar, core::StatusBar& panels)
        : QObject(&bar), m_showSoon(deferOn(*this), kRedrawMilliseconds, [this] { show(); })
    {
        m_warningUp = !panels.panel(core::StatusWarnings::kPanel).empty();
        for (std::size_t i = 0; i < kPanels.size(); ++i) {
            const PanelLook& look = kPanels[i];
            auto* label = new PanelLabel(look, m_warningUp);
            label->setText(text(panels.panel(static_cast<int>(i))));
            label->setObjectName(QStringLiteral("StatusBar1.Panel%1").arg(i));
            bar.addWidget(label, look.stretches ? 1 : 0);
            m_labels[i] = label;
            if (look.warning) {
                m_warningShown[i] = label->text().isEmpty(); // the opposite: the first look styles it
                showWarning(*label, look, m_warningShown[i]);
            }
        }
        // The panels may outlive the labels: the connection checks this object is still there.
        panels.changed.connect([self = QPointer<StatusPanels>(this)](int panel, const std::string& value) {
            if (self) {
                self->m_pending.at(static_cast<std::size_t>(panel)) = value;
                self->m_showSoon.ask();
            }
        });
    }

private:
    void show()
    {
        for (std::size_t i = 0; i < kPanels.size(); ++i) {
            std::optional<std::string> value = std::exchange(m_pending[i], std::nullopt);
            if (!value || !m_labels[i]) {
                continue;
            }
            PanelLabel& label = *m_labels[i];
            label.setText(text(*value));
            if (kPanels[i].warning) {
                showWarning(label, kPanels[i], m_warningShown[i]);
            }
            if (static_cast<int>(i) == core::StatusWarnings::kPanel && m_warningUp != !value->empty()) {
                m_warningUp = !value->empty();
                for (const QPointer<PanelLabel>& other : m_labels) {
                    if (other) {
                        other->updateGeometry();
                    }
                }
            }
            label.updateGeometry();
        }
    }

    std::array<QPointer<PanelLabel>, core::StatusBar::kPanelCount> m_labels;
    std::array<std::optional<std::string>, core::StatusBar::kPanelCount> m_pending;
    std::array<bool, core::StatusBar::kPanelCount> m_warningShown{};
    bool m_warningUp = false;
    core::ThrottledTask m_showSoon;
};

} // namespace

void bindStatusPanels(QStatusBar& bar, core::StatusBar& panels)
{
    bar.setFixedHeight(kBarHeight);
    new StatusPanels(bar, panels); // lives as long as the bar
}

} // namespace dravnik::app

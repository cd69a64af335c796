#include "app/window/status_panels.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>

#include <algorithm>
#include <array>

namespace dravnik::app {
namespace {

constexpr int kBarHeight = 29;

struct PanelLook {
    int width;
    Qt::Alignment alignment;
};

constexpr std::array<PanelLook, core::StatusBar::kPanelCount> kPanels = {{
    {400, Qt::AlignCenter},
    {300, Qt::AlignCenter},
    {200, Qt::AlignCenter},
    {50, Qt::AlignLeft | Qt::AlignVCenter},
}};

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The last panel is where the desk says that reports can no longer be
// journaled: such a warning must be read in full, and stand out.
constexpr int kWarningPanel = 3;

void showWarning(QLabel& label)
{
    const bool warning = !label.text().isEmpty();
    QFont bold = label.font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(label.text()) + 2 * label.frameWidth() + 8;
    label.setFixedWidth(std::max(kPanels[kWarningPanel].width, warning ? needed : 0));
    label.setStyleSheet(warning ? QStringLiteral("QLabel { color: white; background: rgb(200, 0, 0); font-weight: bold; }")
                                : QString());
    label.setToolTip(label.text());
}

} // namespace

void bindStatusPanels(QStatusBar& bar, core::StatusBar& panels)
{
    bar.setFixedHeight(kBarHeight);
    std::array<QPointer<QLabel>, core::StatusBar::kPanelCount> labels;
    for (int i = 0; i < core::StatusBar::kPanelCount; ++i) {
        const PanelLook& look = kPanels[static_cast<std::size_t>(i)];
        auto* label = new QLabel(text(panels.panel(i)));
        label->setObjectName(QStringLiteral("StatusBar1.Panel%1").arg(i));
        label->setFixedWidth(look.width);
        label->setAlignment(look.alignment);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar.addWidget(label);
        labels[static_cast<std::size_t>(i)] = label;
    }
    showWarning(*labels[kWarningPanel]);
    // The panels may outlive the labels; a guarded pointer knows.
    panels.changed.connect([labels](int panel, const std::string& value) {
        if (const QPointer<QLabel>& label = labels.at(static_cast<std::size_t>(panel))) {
            label->setText(text(value));
            if (panel == kWarningPanel) {
                showWarning(*label);
            }
        }
    });
}

} // namespace dravnik::app

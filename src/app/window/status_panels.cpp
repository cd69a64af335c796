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
    int width; // 0: shown only while it has something to say
    Qt::Alignment alignment;
    // A warning (reports can no longer be journaled, alarms wait) must be
    // read in full, and stand out.
    bool warning;
};

constexpr std::array<PanelLook, core::StatusBar::kPanelCount> kPanels = {{
    {400, Qt::AlignCenter, false},
    {300, Qt::AlignCenter, false},
    {200, Qt::AlignCenter, false},
    {50, Qt::AlignLeft | Qt::AlignVCenter, true},
    {0, Qt::AlignCenter, true},
}};

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

void showWarning(QLabel& label, const PanelLook& look)
{
    const bool warning = !label.text().isEmpty();
    QFont bold = label.font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(label.text()) + 2 * label.frameWidth() + 8;
    label.setFixedWidth(std::max(look.width, warning ? needed : 0));
    label.setStyleSheet(warning ? QStringLiteral("QLabel { color: white; background: rgb(200, 0, 0); font-weight: bold; }")
                                : QString());
    label.setToolTip(label.text());
    if (look.width == 0) {
        label.setVisible(warning);
    }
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
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        if (kPanels[i].warning) {
            showWarning(*labels[i], kPanels[i]);
        }
    }
    // The panels may outlive the labels; a guarded pointer knows.
    panels.changed.connect([labels](int panel, const std::string& value) {
        const auto index = static_cast<std::size_t>(panel);
        if (const QPointer<QLabel>& label = labels.at(index)) {
            label->setText(text(value));
            if (kPanels[index].warning) {
                showWarning(*label, kPanels[index]);
            }
        }
    });
}

} // namespace dravnik::app

#include "app/window/control_binding.h"
#include "app/window/corner_group_box.h"
#include "app/window/window_areas.h"
#include "receivers/remote_commands.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace dravnik::app {
namespace {

constexpr int kBarHeight = 57;
// An object number has four characters; the bar must hold the command group
// within the designed width.
constexpr int kAccountEditWidth = 38;

QLineEdit* accountEdit(ControlBinding& bind, const char* name)
{
    QLineEdit* edit = bind.edit(name);
    edit->setFixedWidth(kAccountEditWidth);
    return edit;
}

// The eight commands after the poll, two rows of four (check box, then its edit).
QWidget* commandGroup(ControlBinding& bind)
{
    auto* group = bind.group("sGroupBox_ArmDi__");
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    for (std::size_t i = 1; i < receivers::kCommands.size(); ++i) {
        const int pair = static_cast<int>(i) - 1;
        const int row = pair % 2;
        const int column = (pair / 2) * 2;
        grid->addWidget(bind.checkBox(receivers::kCommands[i].checkBox), row, column);
        grid->addWidget(accountEdit(bind, receivers::kCommands[i].edit), row, column + 1);
    }
    return group;
}

} // namespace

QWidget* buildBottomBar(ControlBinding& bind, QPushButton* history, QPushButton* report, QWidget* onDuty)
{
    auto* bar = bind.group("sGroupBox5");
    bar->setFixedHeight(kBarHeight);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(6, 0, 6, 2);
    line->setSpacing(5);
    line->addWidget(bind.checkBox("CB_Scroll"));
    line->addWidget(bind.button("BT_Clear"));
    line->addWidget(bind.button("BT_AckAll"));
    line->addWidget(history);
    line->addWidget(report);
    line->addWidget(bind.checkBox(receivers::kCommands[0].checkBox));
    line->addWidget(accountEdit(bind, receivers::kCommands[0].edit));
    QPushButton* toggle = bind.button("sButton1");
    toggle->setFixedWidth(toggle->fontMetrics().horizontalAdvance(toggle->text()) + 20);
    line->addWidget(toggle);
    line->addWidget(commandGroup(bind));
    line->addStretch();
    line->addWidget(onDuty);
    return bar;
}

} // namespace dravnik::app

#include "app/window/control_binding.h"
#include "app/window/corner_group_box.h"
#include "app/window/window_areas.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace dravnik::app {
namespace {

constexpr int kPanelWidth = 234;
constexpr int kSpacing = 2;

// The wheel over the panel scrolls the panel. A list or number under the
// pointer changes only once the operator has given it the focus, so looking
// through the settings never changes one (the retransmitter's speed, say).
class WheelScrollsPanel final : public QObject {
public:
    WheelScrollsPanel(QScrollArea& scroll, QObject* parent) : QObject(parent), m_scroll(scroll) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Wheel || widget == nullptr || widget->hasFocus()) {
            return false;
        }
        QCoreApplication::sendEvent(m_scroll.verticalScrollBar(), event);
        return true;
    }

private:
    QScrollArea& m_scroll;
};

// The panel as wide as its widest row, so no text is cut and it never
// scrolls sideways (a focused field would otherwise pull it there); again
// whenever a row grows (the retransmitter's counts in its title).
class PanelFitsItsRows final : public QObject {
public:
    PanelFitsItsRows(QWidget& panel, QScrollArea& scroll, QWidget& content)
        : QObject(&content), m_panel(panel), m_scroll(scroll), m_content(content)
    {
        content.installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_content && event->type() == QEvent::LayoutRequest) {
            fit();
        }
        return false;
    }

private:
    void fit()
    {
        m_scroll.setMinimumWidth(m_content.minimumSizeHint().width() +
                                 m_scroll.verticalScrollBar()->sizeHint().width());
        m_panel.setFixedWidth(std::max(kPanelWidth, m_panel.minimumSizeHint().width()));
    }

    QWidget& m_panel;
    QScrollArea& m_scroll;
    QWidget& m_content;
};

void guardFromTheWheel(QWidget& content, QScrollArea& scroll)
{
    auto* guard = new WheelScrollsPanel(scroll, &content);
    for (QWidget* widget : content.findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(widget) != nullptr || qobject_cast<QAbstractSpinBox*>(widget) != nullptr) {
            widget->setFocusPolicy(Qt::StrongFocus);
            widget->installEventFilter(guard);
        }
    }
}

template <typename L>
L* tight(L* layout)
{
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(kSpacing);
    return layout;
}

QWidget* serverRows(ControlBinding& bind)
{
    auto* rows = new QWidget;
    auto* grid = tight(new QGridLayout(rows));
    grid->setContentsMargins(0, 0, 0, 0);
    // Three ports side by side keep the group as low as it was with two.
    grid->addWidget(bind.clickableLabel("LabelAdrIp"), 0, 0);
    grid->addWidget(bind.edit("AdvMaskEdit_IP_ADR"), 0, 1, 1, 2);
    grid->addWidget(bind.label("LabelPort"), 1, 0);
    grid->addWidget(bind.label("Label3"), 1, 1);
    grid->addWidget(bind.label("LabelPortDc09"), 1, 2);
    grid->addWidget(bind.edit("AdvEdit_PortServer"), 2, 0);
    grid->addWidget(bind.edit("EDIT_PORT_UDP"), 2, 1);
    grid->addWidget(bind.edit("EDIT_PORT_DC09"), 2, 2);
    grid->addWidget(bind.label("LabelSourceCap"), 3, 0, 1, 2);
    grid->addWidget(bind.edit("EDIT_SOURCE_CAP"), 3, 2);
    grid->addWidget(bind.button("ButtonConnect"), 4, 0);
    grid->addWidget(bind.button("ButtonDisconnect"), 4, 1, 1, 2);
    return rows;
}

// The names of one serial port's controls: the port row, then the rate row.
struct SerialRows {
    const char* portLabel;
    const char* portList;
    const char* start;
    const char* rateLabel;
    const char* rateList;
    const char* stop;
};

// Label, list and button in two rows; the labels open the device list.
QGridLayout* serialRows(ControlBinding& bind, QWidget* group, const SerialRows& names)
{
    auto* grid = tight(new QGridLayout(group));
    grid->addWidget(bind.clickableLabel(names.portLabel), 0, 0);
    grid->addWidget(bind.list(names.portList), 0, 1);
    grid->addWidget(bind.button(names.start), 0, 2);
    grid->addWidget(bind.clickableLabel(names.rateLabel), 1, 0);
    grid->addWidget(bind.list(names.rateList), 1, 1);
    grid->addWidget(bind.button(names.stop), 1, 2);
    grid->setColumnStretch(1, 1);
    return grid;
}

QWidget* receiverGroup(ControlBinding& bind)
{
    auto* group = bind.group("sGroupBox2", bind.checkBox("CB_CON_COM"));
    serialRows(bind, group, {"Label1", "cbPort", "ButtonStart", "Label2", "cbBaudRate", "ButtonStop"});
    return group;
}

QWidget* visibilityGroup(ControlBinding& bind)
{
    auto* group = bind.group("sGroupBox3");
    auto* grid = tight(new QGridLayout(group));
    const char* const boxes[] = {"CB_ALARMS",     "CB_SUPERVISORY",       "CB_TROUBLES",
                                 "CB_OPEN_CLOSE", "CB_BYPASSES_DISABLES", "CB_TEST_MISC"};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(bind.checkBox(boxes[i]), i % 3, i / 3);
    }
    return group;
}

// A check box at the left edge of the panel, the given controls at the right.
QWidget* checkBoxRow(ControlBinding& bind, const char* box, std::initializer_list<QWidget*> right)
{
    auto* row = new QWidget;
    auto* line = tight(new QHBoxLayout(row));
    line->setContentsMargins(4, 0, 0, 0);
    line->addWidget(bind.checkBox(box));
    line->addStretch();
    for (QWidget* widget : right) {
        line->addWidget(widget);
    }
    return row;
}

// A period typed in digits, centred.
QLineEdit* periodEdit(ControlBinding& bind, const char* name)
{
    QLineEdit* period = bind.edit(name);
    period->setAlignment(Qt::AlignCenter);
    period->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), period));
    return period;
}

// Whether alarms wait for the operator, and how often they call again.
QWidget* acknowledgementRow(ControlBinding& bind)
{
    QLineEdit* period = periodEdit(bind, "Edit_AckRepeat");
    period->setFixedWidth(period->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
    return checkBoxRow(bind, "CB_AlarmAck", {period, bind.label("Label_AckRepeat")});
}

QWidget* filesGroup(ControlBinding& bind)
{
    auto* group = bind.group("sGroupBox4");
    auto* line = tight(new QHBoxLayout(group));
    line->addWidget(bind.button("BT_Save"));
    line->addWidget(bind.button("BT_Open"));
    return group;
}

QWidget* retransmitGroup(ControlBinding& bind)
{
    auto* group = bind.group("GB_RerPort", bind.checkBox("CB_CON_RET"));
    QGridLayout* grid =
        serialRows(bind, group, {"Label5", "cbRetPort", "RetButtonStart", "Label4", "cbRetBaudRate", "RetButtonStop"});
    grid->addWidget(bind.checkBox("CB_RetNotTests"), 2, 0, 1, 3);
    grid->addWidget(bind.checkBox("sCheckHeartEn"), 3, 0);
    grid->addWidget(periodEdit(bind, "AdvEditPerHeart"), 3, 1);
    return group;
}

// The broker, who we are to it, the topic prefix, and the on/off box with
// the state of the connection beside it.
QWidget* mqttGroup(ControlBinding& bind)
{
    auto* group = bind.group("GB_Mqtt", bind.checkBox("CB_CON_MQTT"));
    auto* grid = tight(new QGridLayout(group));
    grid->addWidget(bind.label("Label_MqttHost"), 0, 0);
    grid->addWidget(bind.edit("Edit_MqttHost"), 0, 1);
    QLineEdit* port = periodEdit(bind, "Edit_MqttPort");
    port->setFixedWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 10);
    grid->addWidget(port, 0, 2);
    grid->addWidget(bind.label("Label_MqttUser"), 1, 0);
    grid->addWidget(bind.edit("Edit_MqttUser"), 1, 1, 1, 2);
    grid->addWidget(bind.label("Label_MqttPassword"), 2, 0);
    grid->addWidget(bind.edit("Edit_MqttPassword"), 2, 1, 1, 2);
    grid->addWidget(bind.label("Label_MqttPrefix"), 3, 0);
    grid->addWidget(bind.edit("Edit_MqttPrefix"), 3, 1, 1, 2);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(bind.checkBox("CB_MqttTls"));
    boxes->addWidget(bind.checkBox("CB_MqttDiscovery"));
    boxes->addStretch();
    grid->addLayout(boxes, 4, 0, 1, 3);
    grid->addWidget(bind.checkBox("CB_MqttOn"), 5, 0);
    grid->addWidget(bind.label("Label_MqttState"), 5, 1, 1, 2);
    grid->addWidget(bind.label("Label_SeatGone"), 6, 0, 1, 2);
    QLineEdit* seatGone = periodEdit(bind, "Edit_SeatGone");
    seatGone->setFixedWidth(seatGone->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 10);
    grid->addWidget(seatGone, 6, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

} // namespace

QWidget* buildSettingsPanel(ControlBinding& bind)
{
    auto* panel = bind.group("sGroupBoxTunes", bind.checkBox("CB_CON_TCP"));
    // More groups than the designed height holds: the panel scrolls, and a
    // taller window shows them all.
    auto* content = new QWidget;
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* frame = new QVBoxLayout(panel);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    auto* column = tight(new QVBoxLayout(content));
    column->addWidget(serverRows(bind));
    column->addWidget(receiverGroup(bind));
    column->addWidget(visibilityGroup(bind));
    column->addWidget(checkBoxRow(bind, "CB_Sounds", {bind.button("sButton_OpenTests")}));
    column->addWidget(acknowledgementRow(bind));
    column->addWidget(checkBoxRow(bind, "CB_RaiseOnAlarm", {}));
    column->addWidget(filesGroup(bind));
    column->addWidget(retransmitGroup(bind));
    column->addWidget(mqttGroup(bind));
    column->addStretch();
    scroll->setWidget(content);
    guardFromTheWheel(*content, *scroll);
    new PanelFitsItsRows(*panel, *scroll, *content);
    QScrollBar* sideways = scroll->horizontalScrollBar();
    QObject::connect(sideways, &QScrollBar::valueChanged, sideways, [sideways](int value) {
        if (value != 0) {
            sideways->setValue(0);
        }
    });
    return panel;
}

} // namespace dravnik::app

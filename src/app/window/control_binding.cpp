#include "app/window/control_binding.h"

#include "app/window/clickable_label.h"
#include "app/window/corner_group_box.h"
#include "core/text_lines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <stdexcept>

namespace dravnik::app {
namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The notes field shows every line followed by a line break, so that its
// lines read back from the text are exactly the control's lines.
QString notesText(const std::vector<std::string>& lines)
{
    QString joined;
    for (const std::string& line : lines) {
        joined += text(line);
        joined += QLatin1Char('\n');
    }
    return joined;
}

} // namespace

ControlBinding::ControlBinding(Desk& desk, QObject* parent) : QObject(parent), m_desk(desk)
{
    // The desk's signals cannot be disconnected and may outlive the window.
    const QPointer<ControlBinding> self(this);
    desk.controls().changed.connect([self](const core::Control& control, core::Property property) {
        if (self) {
            self->apply(control, property);
        }
    });
}

template <typename W>
W* ControlBinding::make(const char* name)
{
    const core::Control& control = m_desk.controls().at(name);
    auto* widget = new W;
    widget->setObjectName(QString::fromUtf8(name));
    widget->setToolTip(text(control.hint));
    // Only hiding now: showing a widget before it has a parent would make it a window.
    if (!control.visible) {
        widget->hide();
    }
    m_widgets[control.name] = widget;
    applyAll(control);
    return widget;
}

QCheckBox* ControlBinding::checkBox(const char* name)
{
    auto* box = make<QCheckBox>(name);
    connect(box, &QCheckBox::clicked, this, [this, name](bool checked) {
        act(name, [this, name, checked] { m_desk.setChecked(name, checked); });
    });
    return box;
}

QPushButton* ControlBinding::button(const char* name)
{
    auto* button = make<QPushButton>(name);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, name] { act(name, [this, name] { m_desk.click(name); }); });
    return button;
}

QLabel* ControlBinding::label(const char* name) { return make<QLabel>(name); }

QLabel* ControlBinding::clickableLabel(const char* name)
{
    auto* label = make<ClickableLabel>(name);
    connect(label, &ClickableLabel::clicked, this, [this, name] { act(name, [this, name] { m_desk.click(name); }); });
    return label;
}

QLineEdit* ControlBinding::edit(const char* name)
{
    auto* edit = make<QLineEdit>(name);
    const core::Control& control = m_desk.controls().at(name);
    if (control.maxLength > 0) {
        edit->setMaxLength(control.maxLength);
    }
    if (control.secret) {
        edit->setEchoMode(QLineEdit::Password);
    }
    connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& typed) {
        act(name, [this, name, typed] { m_desk.setText(name, typed.toStdString()); });
    });
    // A field's change goes on record once, when the operator leaves it.
    connect(edit, &QLineEdit::editingFinished, this, [this, name] { m_desk.commitText(name); });
    return edit;
}

QComboBox* ControlBinding::list(const char* name)
{
    auto* list = make<QComboBox>(name);
    connect(list, &QComboBox::currentIndexChanged, this,
            [this, name](int index) { act(name, [this, name, index] { m_desk.setItemIndex(name, index); }); });
    return list;
}

CornerGroupBox* ControlBinding::group(const char* name, QWidget* corner)
{
    auto* group = make<CornerGroupBox>(name);
    if (corner != nullptr) {
        group->setCornerWidget(corner);
    }
    return group;
}

QPlainTextEdit* ControlBinding::notes(const char* name)
{
    auto* notes = make<QPlainTextEdit>(name);
    connect(notes, &QPlainTextEdit::textChanged, this, [this, name, notes] {
        act(name, [this, name, notes] { m_desk.setText(name, notes->toPlainText().toStdString()); });
    });
    return notes;
}

void ControlBinding::caption(QWidget* window, const char* name)
{
    const core::Control& control = m_desk.controls().at(name);
    m_window = window;
    m_widgets[control.name] = window;
    apply(control, core::Property::Caption);
}

void ControlBinding::act(const char* name, const std::function<void()>& action)
{
    try {
        action();
    } catch (const OperatorRefused& refused) {
        applyAll(m_desk.controls().at(name));
        m_desk.dialogs().message(refused.what(), core::MessageKind::Error);
    } catch (const std::invalid_argument&) {
        // The desk refused (a digit-only field, a control out of reach): show its value again.
        applyAll(m_desk.controls().at(name));
    }
}

void ControlBinding::applyAll(const core::Control& control)
{
    for (const core::Property property : {core::Property::Caption, core::Property::Items, core::Property::ItemIndex,
                                          core::Property::Text, core::Property::Checked, core::Property::Enabled}) {
        apply(control, property);
    }
}

void ControlBinding::apply(const core::Control& control, core::Property property)
{
    const auto found = m_widgets.find(control.name);
    if (found == m_widgets.end()) {
        return;
    }
    QWidget* widget = found->second;
    const QSignalBlocker quiet(widget);
    auto* box = qobject_cast<QCheckBox*>(widget);
    auto* list = qobject_cast<QComboBox*>(widget);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    auto* notes = qobject_cast<QPlainTextEdit*>(widget);
    switch (property) {
    case core::Property::Caption:
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(text(control.caption));
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(text(control.caption));
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            group->setTitle(text(control.caption));
        } else if (widget == m_window) {
            widget->setWindowTitle(text(control.caption));
        }
        break;
    case core::Property::Checked:
        if (box != nullptr) {
            box->setChecked(control.checked);
        }
        break;
    case core::Property::Text:
        if (edit != nullptr) {
            // Only a real change: rewriting the same text would move the operator's cursor.
            if (edit->text() != text(control.text)) {
                edit->setText(text(control.text));
            }
        }
        break;
    case core::Property::ItemIndex:
        if (list != nullptr) {
            list->setCurrentIndex(control.itemIndex);
        }
        break;
    case core::Property::Items:
        if (list != nullptr) {
            list->clear();
            for (const std::string& item : control.items) {
                list->addItem(text(item));
            }
            list->setCurrentIndex(control.itemIndex);
        } else if (notes != nullptr && core::splitLines(notes->toPlainText().toStdString()) != control.items) {
            notes->setPlainText(notesText(control.items));
        }
        break;
    case core::Property::Enabled: widget->setEnabled(control.enabled); break;
    case core::Property::Visible:
        // The window shows itself when started; its controls follow the desk.
        if (widget != m_window) {
            widget->setVisible(control.visible);
        }
        break;
    }
}

} // namespace dravnik::app

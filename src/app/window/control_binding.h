#pragma once

#include "app/desk.h"

#include <QObject>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace dravnik::app {

class CornerGroupBox;

// Makes the widget of each desk control and keeps the two in step: a change
// of the control's value shows in its widget, and what the operator does to
// the widget goes to the desk as an operation. Each widget is named after its
// control. The binding holds no state of the desk's.
class ControlBinding final : public QObject {
    Q_OBJECT
public:
    ControlBinding(Desk& desk, QObject* parent);

    QCheckBox* checkBox(const char* name);
    QPushButton* button(const char* name);
    QLabel* label(const char* name);          // shows the caption only
    QLabel* clickableLabel(const char* name); // a click is the control's action
    QLineEdit* edit(const char* name);
    QComboBox* list(const char* name);
    CornerGroupBox* group(const char* name, QWidget* corner = nullptr);
    QPlainTextEdit* notes(const char* name);
    // The window whose title is this control's caption.
    void caption(QWidget* window, const char* name);

private:
    template <typename W>
    W* make(const char* name);
    void apply(const core::Control& control, core::Property property);
    void applyAll(const core::Control& control); // all but Visible, which only the desk changes
    // Runs an operator action; a refused one puts the widget back as the control is.
    void act(const char* name, const std::function<void()>& action);

    Desk& m_desk;
    QWidget* m_window = nullptr;
    std::unordered_map<std::string, QWidget*> m_widgets;
};

} // namespace dravnik::app

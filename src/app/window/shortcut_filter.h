#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string_view>

class QWidget;

namespace dravnik::app {

// The desk key a key press stands for: "Escape" with any modifiers, and with
// Ctrl held (Shift and Alt do not matter) "Ctrl+1" and "Ctrl+0" from the
// digit row or the keypad, "Ctrl+T", and "Ctrl+Enter" from either Enter key.
// Nothing for any other key.
std::optional<std::string_view> deskKeyFor(int key, Qt::KeyboardModifiers modifiers);

// Sees every key pressed in one window before the control that has the focus,
// hands the shortcuts to the desk, and lets the key go on to that control;
// only Ctrl+Enter stops there, as it must not also start a line in the notes.
class ShortcutFilter final : public QObject {
    Q_OBJECT
public:
    ShortcutFilter(QWidget& window, std::function<void(std::string_view)> onKey);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    std::function<void(std::string_view)> m_onKey;
};

} // namespace dravnik::app

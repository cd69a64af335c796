#include "app/window/shortcut_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace dravnik::app {

std::optional<std::string_view> deskKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape) {
        return "Escape";
    }
    if (!modifiers.testFlag(Qt::ControlModifier)) {
        return std::nullopt;
    }
    // The key, not the character: with Shift the digit keys of the usual
    // layouts give "!" and ")".
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_1 || (shift && key == Qt::Key_Exclam)) {
        return "Ctrl+1";
    }
    if (key == Qt::Key_0 || (shift && key == Qt::Key_ParenRight)) {
        return "Ctrl+0";
    }
    if (key == Qt::Key_T) {
        return "Ctrl+T";
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        return "Ctrl+Enter";
    }
    return std::nullopt;
}

ShortcutFilter::ShortcutFilter(QWidget& window, std::function<void(std::string_view)> onKey)
    : QObject(&window), m_window(window), m_onKey(std::move(onKey))
{
}

bool ShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    // A key climbs from the focused control to its parents when ignored; it
    // counts once, where it first arrives: the focused control, or the window.
    QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : widget->window();
    if (widget != first || widget->window() != &m_window) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (const auto deskKey = deskKeyFor(key->key(), key->modifiers())) {
        m_onKey(*deskKey);
        return *deskKey == "Ctrl+Enter";
    }
    return false;
}

} // namespace dravnik::app

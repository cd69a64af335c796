#include "app/window/tray_keeper.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace dravnik::app {

TrayKeeper::TrayKeeper(QWidget& window, const QIcon& icon, std::function<bool()> trayAvailable)
    : QObject(&window), m_window(window), m_icon(icon), m_trayAvailable(std::move(trayAvailable))
{
    m_icon.setToolTip(QStringLiteral("Dravnik"));
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            restore();
        }
    });
    m_window.installEventFilter(this);
}

void TrayKeeper::hideInTray()
{
    if (!m_trayAvailable()) {
        m_window.showMinimized();
        return;
    }
    m_window.hide();
    m_icon.show();
}

void TrayKeeper::restore()
{
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

bool TrayKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window) {
        return false;
    }
    if (event->type() == QEvent::Show) {
        // Back on screen: the icon leaves the tray.
        m_icon.hide();
    } else if (event->type() == QEvent::WindowStateChange && m_minimiseToTray && m_window.isMinimized() &&
               m_trayAvailable()) {
        // Hiding inside the state change itself would confuse the window
        // system; do it once the change is through.
        QTimer::singleShot(0, this, [this] {
            if (m_window.isMinimized()) {
                hideInTray();
            }
        });
    }
    return false;
}

} // namespace dravnik::app

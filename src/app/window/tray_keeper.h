#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

class QWidget;

namespace dravnik::app {

// The tray icon and the minimise-to-tray mode. While the mode is on and a
// tray exists, minimising hides the window and puts the icon in the tray; a
// left double-click on the icon brings the window back in its normal state.
// The icon is in the tray only while the window is hidden there. Without a
// tray the window minimises as any other.
class TrayKeeper final : public QObject {
    Q_OBJECT
public:
    TrayKeeper(QWidget& window, const QIcon& icon, std::function<bool()> trayAvailable);

    void setMinimiseToTray(bool on) { m_minimiseToTray = on; }
    bool minimiseToTray() const { return m_minimiseToTray; }

    // As minimising does with the mode on: hidden in the tray, or minimised
    // when there is no tray.
    void hideInTray();
    void restore();

    QSystemTrayIcon& icon() { return m_icon; }
    // Whether the window system has a tray now.
    bool available() const { return m_trayAvailable(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QSystemTrayIcon m_icon;
    std::function<bool()> m_trayAvailable;
    bool m_minimiseToTray = false;
};

} // namespace dravnik::app

#include "app/desk.h"
#include "app/qt_settings_store.h"
#include "app/run_modes.h"
#include "app/unix_signals.h"
#include "app/window/app_icon.h"
#include "app/window/device_manager.h"
#include "app/window/main_window.h"
#include "app/window/qt_dialogs.h"
#include "app/window/qt_sounds.h"
#include "app/window/qt_translations.h"
#include "app/window_controls.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <memory>

namespace dravnik::app {
namespace {

// For documentation: the window draws itself into this PNG file as it closes.
void saveScreenshotIfAsked(QWidget* window)
{
    const QString path = qEnvironmentVariable("DRAVNIK_SCREENSHOT");
    if (window == nullptr || path.isEmpty()) {
        return;
    }
    if (!window->grab().save(path, "PNG")) {
        std::fprintf(stderr, "dravnik: cannot save the screenshot %s\n", qPrintable(path));
    }
}

// Should the display be out of reach (a stale DISPLAY, say), the desk must
// still take, acknowledge and forward reports: Qt then falls back to drawing
// nowhere instead of ending the program. An operator's own choice stands.
bool allowRunningUnseen()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool wayland = qgetenv("XDG_SESSION_TYPE") == "wayland";
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : "xcb;offscreen");
        return true;
    }
#endif
    return false;
}

} // namespace

void showStartRefusal(int argc, char** argv, const std::string& text)
{
    allowRunningUnseen();
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        return; // nobody would see the box, nor close it
    }
    installUkrainianQtTexts(application);
    QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle.data()), QString::fromStdString(text));
}

int runWindow(int argc, char** argv, const ProgramOptions& options)
{
    const bool mayRunUnseen = allowRunningUnseen();
    QApplication application(argc, argv);
    installUkrainianQtTexts(application);
    if (mayRunUnseen && QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        std::fputs("dravnik: the display cannot be opened; the desk runs without a visible window\n", stderr);
    }
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle.data()));
    QApplication::setWindowIcon(appIcon());
    // A box closed while the window is hidden in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    core::SystemClock clock;
    QtDialogs dialogs;
    QtSounds sounds;
    QtSettingsStore settings(programNameOf(QApplication::applicationFilePath()),
                             QString::fromStdString(options.settingsFile));
    Desk desk({clock, dialogs, sounds, settings, options.serialPorts,
               QApplication::applicationDirPath().toStdString(),
               [&dialogs, &options] { openDeviceManager(dialogs.parent(), options.serialPorts); }, options.mqtt});

    // The desk journals and acknowledges reports with or without its window.
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>(desk);
        dialogs.setParent(window.get());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dravnik: the window could not be made (%s); the desk runs without it\n", error.what());
    }

    bool stopped = false;
    const auto finish = [&window, &stopped] {
        saveScreenshotIfAsked(window.get());
        stopped = true;
        // exit, not quit: quit would ask every window to close once more.
        QApplication::exit(0);
    };
    // Listening from the start: a box of the start sequence may wait for
    // the operator while a service manager asks the desk to stop.
    UnixSignals signals;
    QObject::connect(&signals, &UnixSignals::stopRequested, &application, [&dialogs, &desk, finish] {
        // Saved and closed as the close box would, without asking.
        dialogs.answerNextYes();
        if (desk.FormCloseQuery()) {
            finish();
        }
    });
    if (window) {
        QObject::connect(window.get(), &MainWindow::closeAccepted, &application, finish);
    }

    desk.FormCreate();
    if (stopped) {
        return 0; // stopped while the start sequence waited for the operator
    }
    if (window) {
        window->start();
    }
    return QApplication::exec();
}

} // namespace dravnik::app

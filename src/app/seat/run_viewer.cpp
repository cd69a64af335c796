#include "app/headless_peers.h"
#include "app/run_modes.h"
#include "app/table_events.h"
#include "app/unix_signals.h"
#include "app/seat/seat_console.h"
#include "app/seat/viewer_seat.h"
#include "app/window/app_icon.h"
#include "app/window/qt_sounds.h"
#include "app/window/qt_translations.h"
#include "app/seat/seat_queue_panel.h"
#include "app/seat/viewer_window.h"
#include "app/window/qt_dialogs.h"
#include "app/window_controls.h"
#include "mqtt/mosquitto_link.h"

#include <QApplication>
#include <QSysInfo>

#include <memory>

namespace dravnik::app {
namespace {

// The seat's name on the broker, under which the broker keeps what it missed:
// the same on every start of a seat on this machine for this user.
std::string clientIdOf(const ProgramOptions& options)
{
    if (!options.clientId.empty()) {
        return options.clientId;
    }
    const QString user = qEnvironmentVariable("USER", QStringLiteral("user"));
    return (options.operatorSeat ? "dravnik-seat-" : "dravnik-viewer-") + QSysInfo::machineHostName().toStdString() +
           "-" + user.toStdString();
}

int runHeadlessViewer(int argc, char** argv, const ProgramOptions& options)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(kApplicationTitle.data()));
    const std::unique_ptr<EventSink> output = headlessOutput(options);
    HeadlessSounds sounds(*output);
    mqtt::MosquittoLink link;
    ViewerSeat seat(sounds, link, *options.viewer, clientIdOf(options), options.operatorSeat);
    forwardTableEvents(*output, seat.table(), seat.rowFilled(), seat.statusBar());
    seat.awaitingChanged.connect([&output](int count) { output->awaiting(count); });
    UnixSignals signals;
    QObject::connect(&signals, &UnixSignals::stopRequested, &application, &QCoreApplication::quit);
    // A viewer takes no commands; an operator seat speaks the desk's protocol.
    std::unique_ptr<SeatConsole> console;
    if (options.operatorSeat) {
        console = std::make_unique<SeatConsole>(seat, *output);
        QObject::connect(console.get(), &SeatConsole::quitRequested, &application, &QCoreApplication::quit);
    }
    output->ready();
    seat.start();
    if (console) {
        console->start();
    }
    return QCoreApplication::exec();
}

} // namespace

int runViewer(int argc, char** argv, const ProgramOptions& options, bool withWindow)
{
    if (!withWindow) {
        return runHeadlessViewer(argc, argv, options);
    }
    QApplication application(argc, argv);
    installUkrainianQtTexts(application);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle.data()));
    QApplication::setWindowIcon(appIcon());
    QtSounds sounds;
    mqtt::MosquittoLink link;
    ViewerSeat seat(sounds, link, *options.viewer, clientIdOf(options), options.operatorSeat);
    QtDialogs dialogs;
    ViewerWindow window(seat, dialogs);
    dialogs.setParent(&window);
    UnixSignals signals;
    QObject::connect(&signals, &UnixSignals::stopRequested, &application, &QApplication::quit);
    seat.start();
    window.show();
    // An operator seat is for handling alarms: its operator is asked in at once.
    if (options.operatorSeat) {
        window.queue().offerSignIn();
    }
    return QApplication::exec();
}

} // namespace dravnik::app

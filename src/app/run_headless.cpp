#include "app/desk.h"
#include "app/headless_console.h"
#include "app/headless_peers.h"
#include "app/json_event_sink.h"
#include "app/terminal_event_sink.h"
#include "app/qt_settings_store.h"
#include "app/run_modes.h"
#include "app/unix_signals.h"
#include "app/window_controls.h"
#include "receivers/serial_port_names.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace dravnik::app {
namespace {

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

std::unique_ptr<EventSink> headlessOutput(const ProgramOptions& options)
{
    // A person at a terminal reads lines; a script reads JSON.
    if (!options.json && ::isatty(STDOUT_FILENO) == 1) {
        return std::make_unique<TerminalEventSink>(stdout);
    }
    return std::make_unique<JsonEventSink>(stdout);
}

int runHeadless(int argc, char** argv, const ProgramOptions& options)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(kApplicationTitle.data()));

    const std::unique_ptr<EventSink> output = headlessOutput(options);
    EventSink& sink = *output;
    HeadlessDialogs dialogs(sink);
    HeadlessSounds sounds(sink);
    core::SystemClock clock;
    QtSettingsStore settings(programNameOf(QCoreApplication::applicationFilePath()),
                             QString::fromStdString(options.settingsFile));

    Desk desk({clock, dialogs, sounds, settings, options.serialPorts,
               QCoreApplication::applicationDirPath().toStdString(), [&] {
                   const auto ports = receivers::serialPortNames(options.serialPorts);
                   dialogs.message(ports.empty() ? std::string("Послідовних портів не знайдено")
                                                 : "Послідовні порти: " + joined(ports),
                                   core::MessageKind::Information);
               },
               options.mqtt});
    HeadlessConsole console(desk, dialogs, sink);
    UnixSignals signals;
    QObject::connect(&console, &HeadlessConsole::closeAccepted, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&signals, &UnixSignals::stopRequested, &console, [&console] { console.close(true); });

    desk.FormCreate();
    console.start();
    return QCoreApplication::exec();
}

} // namespace dravnik::app

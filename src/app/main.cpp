// The program: picks the window or the headless console and runs the desk.
#include "app/desk.h"
#include "app/headless_console.h"
#include "app/headless_peers.h"
#include "app/json_event_sink.h"
#include "app/program_options.h"
#include "app/qt_settings_store.h"
#include "app/unix_signals.h"
#include "app/window_controls.h"
#include "receivers/serial_port_names.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace dravnik;

namespace {

// Many panels may hold connections at once; let the process have the files it may.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

int runHeadless(int argc, char** argv, const app::ProgramOptions& options)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(app::kApplicationTitle.data()));

    app::JsonEventSink sink(stdout);
    app::HeadlessDialogs dialogs(sink);
    app::HeadlessSounds sounds(sink);
    core::SystemClock clock;
    app::QtSettingsStore settings(app::programNameOf(QCoreApplication::applicationFilePath()),
                                  QString::fromStdString(options.settingsFile));

    app::Desk desk({clock, dialogs, sounds, settings, options.serialPorts,
                    QCoreApplication::applicationDirPath().toStdString(), [&] {
                        const auto ports = receivers::serialPortNames(options.serialPorts);
                        dialogs.message(ports.empty() ? std::string("Послідовних портів не знайдено")
                                                      : "Послідовні порти: " + joined(ports),
                                        core::MessageKind::Information);
                    }});
    app::HeadlessConsole console(desk, dialogs, sink);
    app::UnixSignals signals;
    QObject::connect(&console, &app::HeadlessConsole::closeAccepted, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&signals, &app::UnixSignals::stopRequested, &console, [&console] { console.close(true); });

    desk.FormCreate();
    console.start();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const app::ProgramOptions options = app::parseProgramOptions(arguments);
    if (!options.error.empty()) {
        std::fprintf(stderr, "dravnik: %s\n%s", options.error.c_str(), app::usageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(app::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("dravnik 4.6");
        return 0;
    }
    if (!options.workdir.empty()) {
        std::error_code error;
        std::filesystem::current_path(options.workdir, error);
        if (error) {
            std::fprintf(stderr, "dravnik: cannot use the working folder %s: %s\n", options.workdir.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    raiseOpenFileLimit();
    if (!options.headless) {
        std::fputs("dravnik: no window available here; running the headless console\n", stderr);
    }
    return runHeadless(argc, argv, options);
}

// The program: picks the window or the headless console and runs the desk,
// or searches the history ("dravnik history"), manages the operators
// ("dravnik operators") or checks the action log ("dravnik audit").
#include "app/audit_command.h"
#include "app/cards_command.h"
#include "app/folder_lock.h"
#include "app/history_command.h"
#include "app/operators_command.h"
#include "app/program_options.h"
#include "app/report/report_command.h"
#include "app/run_modes.h"

#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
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

// Decided before any application object exists: without a display a
// QApplication would abort the program.
bool displayAvailable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name)) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == "history") {
        return app::runHistoryCommand({arguments.begin() + 1, arguments.end()});
    }
    if (!arguments.empty() && arguments.front() == "operators") {
        return app::runOperatorsCommand({arguments.begin() + 1, arguments.end()});
    }
    if (!arguments.empty() && arguments.front() == "cards") {
        return app::runCardsCommand({arguments.begin() + 1, arguments.end()});
    }
    if (!arguments.empty() && arguments.front() == "report") {
        return app::runReportCommand(argc, argv, {arguments.begin() + 1, arguments.end()});
    }
    if (!arguments.empty() && arguments.front() == "audit") {
        return app::runAuditCommand({arguments.begin() + 1, arguments.end()});
    }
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
    // Past a file-size limit an append must fail as any write failure does
    // (journal unavailable, no acknowledgement), not end the console.
    std::signal(SIGXFSZ, SIG_IGN);
    if (options.viewer) {
        return app::runViewer(argc, argv, options, !options.headless && displayAvailable());
    }
    const bool withWindow = !options.headless && displayAvailable();
    app::FolderLock lock;
    const std::filesystem::path folder = std::filesystem::current_path();
    switch (lock.acquire(folder)) {
    case app::FolderLock::Outcome::Held: break;
    case app::FolderLock::Outcome::InUse: {
        const std::string text = app::folderInUseText(folder);
        std::fprintf(stderr, "dravnik: %s\n", text.c_str());
        if (withWindow) {
            app::showStartRefusal(argc, argv, text);
        }
        return 3;
    }
    case app::FolderLock::Outcome::Unavailable:
        std::fprintf(stderr, "dravnik: no lock on the data folder (%s); make sure only one console uses it\n",
                     lock.errorText().c_str());
        break;
    }
    if (options.headless) {
        return app::runHeadless(argc, argv, options);
    }
    if (!withWindow) {
        std::fputs("dravnik: no window available here; running the headless console\n", stderr);
        return app::runHeadless(argc, argv, options);
    }
    return app::runWindow(argc, argv, options);
}

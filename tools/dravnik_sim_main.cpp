#include "app/unix_signals.h"
#include "sim/panel_run.h"
#include "sim/sim_options.h"
#include "sim/sim_output.h"
#include "sim/station.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

using namespace dravnik::sim;

namespace {

// Runs one peer on the event loop until it reports its exit status.
template <typename Peer, typename Options>
int runPeer(QCoreApplication& app, const Options& options, const SimOutput& output)
{
    Peer peer(options, output);
    // A run stopped by the operator still prints what it counted.
    dravnik::app::UnixSignals stopSignals;
    QObject::connect(&stopSignals, &dravnik::app::UnixSignals::stopRequested, &peer, &Peer::stop);
    QObject::connect(&peer, &Peer::done, &app, [&app](int exitCode) { app.exit(exitCode); }, Qt::QueuedConnection);
    QTimer::singleShot(0, &peer, &Peer::start);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimOptions options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "dravnik-sim: %s\nTry 'dravnik-sim --help'.\n", error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    const SimOutput output(options.json);
    if (options.mode == Mode::Station) {
        return runPeer<Station>(app, options.station, output);
    }
    return runPeer<PanelRun>(app, options, output);
}

#pragma once

#include "sim/pacer.h"
#include "sim/report_exchange.h"
#include "sim/run_tally.h"
#include "sim/sim_options.h"
#include "sim/sim_output.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <vector>

namespace dravnik::sim {

// A tcp, udp or receiver run: opens every connection at once, shares the
// rate and the counts among them and sums up when the last one is through.
class PanelRun final : public QObject {
    Q_OBJECT

public:
    PanelRun(const SimOptions& options, const SimOutput& output, QObject* parent = nullptr);

    void start();
    // Ends the run early (a signal): what is still awaited counts as unanswered.
    void stop();

Q_SIGNALS:
    void done(int exitCode);

private:
    void addConnection(int index);
    void onExchangeFinished();

    SimOptions m_options;
    const SimOutput& m_output;
    Pacer m_pacer;
    QElapsedTimer m_clock;
    RunTally m_tally;
    std::vector<std::unique_ptr<Channel>> m_channels;
    std::vector<std::unique_ptr<ReportExchange>> m_exchanges;
    int m_running = 0;
};

} // namespace dravnik::sim

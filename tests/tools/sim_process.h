#pragma once

#include "support/event_loop_wait.h"
#include "support/free_ports.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace dravnik::testing {

// What one run of the built dravnik-sim left behind.
struct SimRun {
    int exitCode = -1;
    QString out;
    QString err;

    // The JSON summary a --json run prints as its last (and only) line.
    QJsonObject summary() const
    {
        return QJsonDocument::fromJson(out.trimmed().split(QLatin1Char('\n')).last().toUtf8()).object();
    }
};

// dravnik-sim as a separate process, while the test's own peers keep
// running on this event loop.
class SimProcess final {
public:
    explicit SimProcess(const QStringList& args) { m_process.start(QStringLiteral(DRAVNIK_SIM_PATH), args); }
    ~SimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    void terminate() { m_process.terminate(); }

    SimRun result()
    {
        waitFor([this] { return finished(); });
        SimRun run;
        if (finished() && m_process.exitStatus() == QProcess::NormalExit) {
            run.exitCode = m_process.exitCode();
        }
        run.out = QString::fromUtf8(m_process.readAllStandardOutput());
        run.err = QString::fromUtf8(m_process.readAllStandardError());
        return run;
    }

private:
    QProcess m_process;
};

inline SimRun runSim(const QStringList& args)
{
    SimProcess process(args);
    return process.result();
}

} // namespace dravnik::testing

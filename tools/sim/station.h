#pragma once

#include "sim/serial_channel.h"
#include "sim/sim_options.h"
#include "sim/sim_output.h"
#include "sim/station_log.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

namespace dravnik::sim {

// A monitoring-station program on the console's retransmit port: shows
// every line, answers it (or not), and counts what it heard.
class Station final : public QObject {
    Q_OBJECT

public:
    Station(const StationOptions& options, const SimOutput& output, QObject* parent = nullptr);

    void start();
    void stop(); // SIGINT, SIGTERM: end now

Q_SIGNALS:
    void done(int exitCode);

private:
    void onArrived(const QByteArray& bytes);
    void show(const StationLine& line);
    void answer(const StationLine& line);
    void writeAnswer(const std::string& line);
    void endWhenAnswered();
    void end();

    StationOptions m_options;
    const SimOutput& m_output;
    SerialChannel m_port;
    StationLog m_log;
    QTimer m_duration;
    QElapsedTimer m_clock;
    std::optional<double> m_firstLineMs;
    std::optional<double> m_lastLineMs;
    int m_delayedAnswers = 0;
    std::int64_t m_answers = 0;
    bool m_portFailed = false;
    bool m_ending = false;
    bool m_ended = false;
};

} // namespace dravnik::sim

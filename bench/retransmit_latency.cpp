// Forwarding to the monitoring station over a real pseudo-terminal pair
// (socat) at 115200 bit/s, with the desk's 100 ms tick:
//  - latency: from a report being journaled to its forwarded line arriving
//    at the station, one report at a time at a random moment of the tick;
//  - throughput: lines per second when a backlog waits and the station
//    answers every line at once.
// Usage: retransmit_latency [lines for the latency run, default 1000]
#include "core/clock.h"
#include "core/controls.h"
#include "core/journal.h"
#include "core/sounds.h"
#include "core/timer.h"
#include "receivers/qt_serial_port.h"
#include "retransmit/retransmitter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace dravnik;

namespace {

constexpr qsizetype kLineLength = 21;
constexpr int kBacklog = 200;

class SilentSounds final : public core::SoundPlayer {
public:
    void play(core::Sound) override {}
};

class UnusedTimer final : public core::IntervalTimer {
public:
    void setInterval(int) override {}
    int interval() const override { return 0; }
};

std::string report(int serial)
{
    std::string account = std::to_string(10000 + serial % 10000).substr(1);
    return "5010 18" + account + "E13001003\x14";
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Everything of one run: socat, the desk's side and the station.
class Bench final {
public:
    explicit Bench(int latencyLines) : m_latencyLines(latencyLines) {}

    bool setUp()
    {
        const QString a = m_dir.filePath(QStringLiteral("a"));
        const QString b = m_dir.filePath(QStringLiteral("b"));
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a,
                                                QStringLiteral("pty,raw,echo=0,link=") + b});
        QElapsedTimer waited;
        waited.start();
        while (!(QFile::exists(a) && QFile::exists(b))) {
            if (waited.elapsed() > 10000 || !m_socat.waitForStarted(100)) {
                std::fprintf(stderr, "socat did not make the pty pair\n");
                return false;
            }
        }
        QFile events(m_dir.filePath(QStringLiteral("events.txt")));
        if (!events.open(QIODevice::WriteOnly)) {
            return false;
        }
        events.close();
        m_journal.load();

        m_controls.setItems(m_controls.at("cbRetPort"), {a.toStdString()});
        m_controls.setItemIndex(m_controls.at("cbRetPort"), 0);
        m_retransmitter.RetButtonStartClick();

        m_station.setPortName(b);
        m_station.setBaudRate(115200);
        if (!m_station.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "station port: %s\n", qPrintable(m_station.errorString()));
            return false;
        }
        QObject::connect(&m_station, &QSerialPort::readyRead, &m_station, [this] { onStation(); });
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { m_retransmitter.Timer_RetTimer(); });
        m_tick.start(retransmit::Retransmitter::kTickMilliseconds);
        return true;
    }

    ~Bench()
    {
        m_socat.kill();
        m_socat.waitForFinished(5000);
    }

    void start() { scheduleNextReport(); }

private:
    core::ControlSet& retransmitControls()
    {
        retransmit::Retransmitter::defineControls(m_controls);
        return m_controls;
    }

    void scheduleNextReport()
    {
        std::uniform_int_distribution<int> phase(0, retransmit::Retransmitter::kTickMilliseconds - 1);
        QTimer::singleShot(phase(m_random), &m_tick, [this] {
            m_journal.JournalAppend(" TCP: ", report(m_sent++));
            m_journaled.start();
        });
    }

    void onStation()
    {
        m_buffer += m_station.readAll();
        while (m_buffer.size() >= kLineLength) {
            m_buffer.remove(0, kLineLength);
            m_station.write("\x06");
            m_station.flush();
            onLine();
        }
    }

    void onLine()
    {
        if (static_cast<int>(m_latencies.size()) < m_latencyLines) {
            m_latencies.push_back(static_cast<double>(m_journaled.nsecsElapsed()) / 1e6);
            if (static_cast<int>(m_latencies.size()) < m_latencyLines) {
                scheduleNextReport();
            } else {
                startBacklog();
            }
            return;
        }
        if (++m_backlogReceived == kBacklog) {
            const double seconds = static_cast<double>(m_backlogTime.nsecsElapsed()) / 1e9;
            printFigures(seconds);
            QCoreApplication::quit();
        }
    }

    void startBacklog()
    {
        // Let the last acknowledgement land, then journal the whole backlog at once.
        QTimer::singleShot(300, &m_tick, [this] {
            for (int i = 0; i < kBacklog; ++i) {
                m_journal.JournalAppend(" TCP: ", report(m_sent++));
            }
            m_backlogTime.start();
        });
    }

    void printFigures(double backlogSeconds) const
    {
        std::printf("journaled -> station latency over %zu lines at 115200 bit/s: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                    m_latencies.size(), percentile(m_latencies, 0.5), percentile(m_latencies, 0.9),
                    percentile(m_latencies, 1.0));
        std::printf("backlog of %d lines, station answering at once: %.2f lines/s (%.2f s)\n", kBacklog,
                    kBacklog / backlogSeconds, backlogSeconds);
    }

    int m_latencyLines;
    QTemporaryDir m_dir;
    QProcess m_socat;
    core::SystemClock m_clock;
    core::Journal m_journal{m_dir.filePath(QStringLiteral("events.txt")).toStdString(), m_clock};
    core::ControlSet m_controls;
    SilentSounds m_sounds;
    UnusedTimer m_heartbeat;
    QTimer m_tick;
    receivers::QtSerialPort m_port;
    retransmit::Retransmitter m_retransmitter{m_port,   m_journal, retransmitControls(),
                                              m_sounds, m_heartbeat,
                                              [this](int delay, std::function<void()> task) {
                                                  QTimer::singleShot(delay, &m_tick, std::move(task));
                                              }};
    QSerialPort m_station;
    QByteArray m_buffer;
    std::mt19937 m_random{12345};
    int m_sent = 0;
    QElapsedTimer m_journaled;
    std::vector<double> m_latencies;
    QElapsedTimer m_backlogTime;
    int m_backlogReceived = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    Bench bench(lines);
    if (!bench.setUp()) {
        return 1;
    }
    bench.start();
    return app.exec();
}

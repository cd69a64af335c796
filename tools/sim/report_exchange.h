#pragma once

#include "sim/channel.h"
#include "sim/pacer.h"
#include "sim/replies.h"
#include "sim/run_tally.h"
#include "sim/sim_output.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace dravnik::sim {

// What one panel (or receiver) sends over its channel.
struct ExchangePlan {
    std::string payload; // the bytes of every report
    // When set, the bytes of report n (1, 2, ...) instead, for senders whose
    // messages carry a number and a time.
    std::function<std::string(int n)> payloadFor;
    std::string label;   // how the reports are named in the output
    int quota = 0;       // reports to send on this channel
    Wire wire = Wire::Tcp;
    int timeoutMs = 5000;
    std::optional<std::string> heartbeat; // sent before every report; must be answered 0x06
    bool pipelined = false;               // every report written at once, without waiting
};

// Drives one channel the way a panel does: one report at a time, the next
// only after the reply to the last one or its time-out; or, pipelined, all
// of them in one write, then counts the replies.
class ReportExchange final : public QObject {
    Q_OBJECT

public:
    ReportExchange(Channel& channel, ExchangePlan plan, Pacer& pacer, const QElapsedTimer& clock, RunTally& tally,
                   const SimOutput& output, QObject* parent = nullptr);

    void start();
    // Ends the exchange now; a report still awaiting its reply counts as unanswered.
    void abandon();

Q_SIGNALS:
    void finished();

private:
    enum class State { Idle, Opening, Probing, Pacing, Awaiting, Done };

    void onOpened();
    void onArrived(const QByteArray& bytes);
    void onFailed(const QString& reason);
    void onTimeout();
    void sendHeartbeat();
    void sendAll();
    void takeReplies();
    void scheduleNext();
    void sendNext();
    void sendReport();
    void finish();
    void say(const std::string& text) const;

    Channel& m_channel;
    ExchangePlan m_plan;
    Pacer& m_pacer;
    const QElapsedTimer& m_clock;
    RunTally& m_tally;
    const SimOutput& m_output;
    State m_state = State::Idle;
    int m_sent = 0;
    int m_answered = 0; // pipelined: replies so far
    std::string m_buffer;
    QElapsedTimer m_sentAt;
    QTimer m_timeout;
    QTimer m_pace;
};

} // namespace dravnik::sim

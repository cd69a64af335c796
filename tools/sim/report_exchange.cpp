#include "sim/report_exchange.h"

#include "sim/json_object.h"

#include <utility>

namespace dravnik::sim {

ReportExchange::ReportExchange(Channel& channel, ExchangePlan plan, Pacer& pacer, const QElapsedTimer& clock,
                               RunTally& tally, const SimOutput& output, QObject* parent)
    : QObject(parent)
    , m_channel(channel)
    , m_plan(std::move(plan))
    , m_pacer(pacer)
    , m_clock(clock)
    , m_tally(tally)
    , m_output(output)
{
    m_timeout.setSingleShot(true);
    m_timeout.setTimerType(Qt::PreciseTimer);
    m_pace.setSingleShot(true);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_timeout, &QTimer::timeout, this, &ReportExchange::onTimeout);
    connect(&m_pace, &QTimer::timeout, this, &ReportExchange::sendNext);
    connect(&m_channel, &Channel::opened, this, &ReportExchange::onOpened);
    connect(&m_channel, &Channel::arrived, this, &ReportExchange::onArrived);
    connect(&m_channel, &Channel::failed, this, &ReportExchange::onFailed);
}

void ReportExchange::start()
{
    m_state = State::Opening;
    m_channel.open();
}

void ReportExchange::abandon()
{
    if (m_state == State::Awaiting) {
        m_tally.unanswered += m_plan.pipelined ? m_sent - m_answered : 1;
    }
    finish();
}

void ReportExchange::onOpened()
{
    if (m_state != State::Opening) {
        return;
    }
    if (m_plan.pipelined) {
        sendAll();
    } else {
        scheduleNext();
    }
}

void ReportExchange::sendHeartbeat()
{
    m_state = State::Probing;
    m_buffer.clear();
    m_channel.send(QByteArray::fromStdString(*m_plan.heartbeat));
    ++m_tally.heartbeatsSent;
    m_timeout.start(m_plan.timeoutMs);
}

void ReportExchange::sendAll()
{
    m_state = State::Awaiting;
    m_buffer.clear();
    std::string stream;
    stream.reserve(m_plan.payload.size() * static_cast<std::size_t>(m_plan.quota));
    for (int i = 0; i < m_plan.quota; ++i) {
        stream += m_plan.payload;
    }
    m_sent = m_plan.quota;
    m_tally.sent += m_plan.quota;
    m_sentAt.start();
    m_channel.send(QByteArray::fromStdString(stream));
    m_timeout.start(m_plan.timeoutMs);
}

void ReportExchange::onArrived(const QByteArray& bytes)
{
    if (m_state == State::Probing) {
        if (bytes.contains('\x06')) {
            ++m_tally.heartbeatsAnswered;
            m_timeout.stop();
            sendReport();
        }
        return;
    }
    if (m_state != State::Awaiting) {
        return; // no report is waiting: a late or stray reply belongs to none
    }
    if (m_plan.wire == Wire::Udp) {
        m_buffer.clear();
    }
    m_buffer.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (m_plan.pipelined) {
        takeReplies();
        return;
    }
    const std::optional<Reply> reply = takeReply(m_plan.wire, m_buffer);
    if (!reply) {
        return;
    }
    const double latencyMs = static_cast<double>(m_sentAt.nsecsElapsed()) / 1e6;
    m_timeout.stop();
    m_buffer.clear();
    m_tally.record(*reply, latencyMs);
    say(describeReply(*reply) + " " + threeDecimals(latencyMs) + " ms");
    scheduleNext();
}

void ReportExchange::takeReplies()
{
    const double latencyMs = static_cast<double>(m_sentAt.nsecsElapsed()) / 1e6;
    while (const std::optional<Reply> reply = takeReply(m_plan.wire, m_buffer)) {
        m_tally.record(*reply, latencyMs);
        ++m_answered;
    }
    if (m_answered >= m_sent) {
        say(std::to_string(m_answered) + " replies to " + std::to_string(m_sent) + " reports written at once");
        finish();
    } else {
        m_timeout.start(m_plan.timeoutMs); // the time-out counts from the latest reply
    }
}

void ReportExchange::onFailed(const QString& reason)
{
    if (m_state == State::Done) {
        return; // every report of this channel is through: its end changes nothing
    }
    if (m_state == State::Awaiting) {
        m_tally.unanswered += m_plan.pipelined ? m_sent - m_answered : 1;
    }
    ++m_tally.connectionsFailed;
    m_output.error(reason.toStdString());
    finish();
}

void ReportExchange::onTimeout()
{
    if (m_state == State::Probing) {
        say("heartbeat unanswered within " + std::to_string(m_plan.timeoutMs) + " ms");
        sendReport();
        return;
    }
    if (m_plan.pipelined) {
        m_tally.unanswered += m_sent - m_answered;
        say(std::to_string(m_sent - m_answered) + " reports unanswered");
        finish();
        return;
    }
    ++m_tally.unanswered;
    say("no reply within " + std::to_string(m_plan.timeoutMs) + " ms");
    scheduleNext();
}

void ReportExchange::scheduleNext()
{
    if (m_sent == m_plan.quota) {
        finish();
        return;
    }
    m_state = State::Pacing;
    const std::int64_t delayNs = m_pacer.reserveDelayNs(m_clock.nsecsElapsed());
    const auto delayMs = static_cast<int>((delayNs + 500'000) / 1'000'000);
    if (delayMs == 0) {
        sendNext();
    } else {
        m_pace.start(delayMs);
    }
}

void ReportExchange::sendNext()
{
    if (m_plan.heartbeat) {
        sendHeartbeat();
    } else {
        sendReport();
    }
}

void ReportExchange::sendReport()
{
    m_state = State::Awaiting;
    m_buffer.clear();
    ++m_sent;
    ++m_tally.sent;
    m_sentAt.start();
    m_channel.send(QByteArray::fromStdString(m_plan.payloadFor ? m_plan.payloadFor(m_sent) : m_plan.payload));
    m_timeout.start(m_plan.timeoutMs);
}

void ReportExchange::finish()
{
    if (m_state == State::Done) {
        return;
    }
    m_state = State::Done;
    m_timeout.stop();
    m_pace.stop();
    Q_EMIT finished();
}

void ReportExchange::say(const std::string& text) const
{
    m_output.event(m_plan.label + ": " + text);
}

} // namespace dravnik::sim

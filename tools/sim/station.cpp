/*
 * Runs a simulated monitoring station on a serial port: arriving bytes go through the log's
 * framing and classification, and each line is printed, then answered with a single ACK or NAK
 * byte, either at once or after a delay. The run ends on the duration timer, a port failure, a
 * stop request, or the port draining after the requested count of new lines. end() runs once,
 * prints a summary as a JSON object or a text line, and emits done with 1 if the port failed or
 * too few new lines were heard. m_ending stops further counting while delayed answers are still
 * pending, and m_ended turns later timers into no-ops.
 */
#include "sim/station.h"

#include "sim/byte_text.h"
#include "sim/json_object.h"

namespace dravnik::sim {

namespace {

constexpr char kAck = '\x06';
constexpr char kNak = '\x15';

// Gives the text of the configured answer shown after a line; None falls out of the switch to "no
// answer".
const char* answerName(StationAnswer answer)
{
    switch (answer) {
    case StationAnswer::Ack: return "ACK";
    case StationAnswer::Nak: return "NAK";
    case StationAnswer::None: break;
    }
    return "no answer";
}

} // namespace

Station::Station(const StationOptions& options, const SimOutput& output, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_output(output)
    , m_port(QString::fromStdString(options.portName), options.baud)
{
    // Both the duration timer and the port's drained signal lead to end(); drained follows the
    // drain() that endWhenAnswered() starts once the count is reached.
    m_duration.setSingleShot(true);
    connect(&m_duration, &QTimer::timeout, this, &Station::end);
    connect(&m_port, &Channel::arrived, this, &Station::onArrived);
    connect(&m_port, &SerialChannel::drained, this, &Station::end);
    // A port failure marks the run failed, so done carries exit code 1 even if the count was met,
    // and the run ends at once.
    connect(&m_port, &Channel::failed, this, [this](const QString& reason) {
        m_portFailed = true;
        m_output.error(reason.toStdString());
        end();
    });
}

void Station::start()
{
    // The clock starts before the port opens, so line times and elapsed_ms count from start(); a
    // duration of 2.5 s becomes a 2500 ms single shot.
    m_clock.start();
    if (m_options.durationSeconds) {
        m_duration.start(static_cast<int>(*m_options.durationSeconds * 1000.0));
    }
    m_port.open();
}

void Station::stop()
{
    end();
}

void Station::onArrived(const QByteArray& bytes)
{
    // Once the count is reached, later bytes are neither framed nor counted, so the totals stop at
    // the requested number.
    if (m_ending) {
        return;
    }
    // Each line is classified, shown and answered before the count check, so with count 3 and a
    // chunk of five lines the last two stay unclassified; a resend does not move the count, since
    // newLines() leaves resends out.
    for (std::string& bytesOfLine : m_log.frame(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        const StationLine line = m_log.classify(std::move(bytesOfLine));
        show(line);
        answer(line);
        if (m_options.count && m_log.newLines() >= *m_options.count) {
            m_ending = true;
            endWhenAnswered();
            return;
        }
    }
}

void Station::show(const StationLine& line)
{
    const bool answered = line.kind != StationLine::Kind::Other;
    const std::string reply = answered ? std::string(" -> ") + answerName(m_options.answer) : std::string();
    switch (line.kind) {
    case StationLine::Kind::Forwarded: {
        // Only forwarded lines set the span: value_or keeps the first arrival and each later line
        // overwrites the last, giving milliseconds from first to last forwarded line.
        const double nowMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
        m_firstLineMs = m_firstLineMs.value_or(nowMs);
        m_lastLineMs = nowMs;
        m_output.event((line.resend ? "resend " : "line ") + printable(line.bytes) + describeForwarded(line.bytes) + reply);
        break;
    }
    case StationLine::Kind::Heartbeat: m_output.event("heartbeat " + printable(line.bytes) + reply); break;
    case StationLine::Kind::Other: m_output.event("other " + printable(line.bytes) + " (not a line of the console)"); break;
    }
}

void Station::answer(const StationLine& line)
{
    // Other lines get no answer, and no line does when the answer option is None.
    if (line.kind == StationLine::Kind::Other || m_options.answer == StationAnswer::None) {
        return;
    }
    if (m_options.ackDelayMs == 0) {
        writeAnswer(line.bytes);
        return;
    }
    // Pending delayed answers are counted so that draining waits for the last of them; the lambda
    // holds its own copy of the bytes because the line is gone when the timer fires.
    ++m_delayedAnswers;
    QTimer::singleShot(m_options.ackDelayMs, this, [this, bytes = line.bytes] {
        --m_delayedAnswers;
        // The counter is decremented before this check, so an answer dropped after the end still
        // leaves the count right.
        if (m_ended) {
            return;
        }
        writeAnswer(bytes);
        // After the count is reached, each delayed answer retries the drain, which starts only
        // when no answer is pending.
        if (m_ending) {
            endWhenAnswered();
        }
    });
}

void Station::writeAnswer(const std::string& line)
{
    // Only an ACK marks the line acknowledged in the log, so a NAKed line sent again counts as a
    // resend.
    const bool ack = m_options.answer == StationAnswer::Ack;
    m_port.send(QByteArray(1, ack ? kAck : kNak));
    ++m_answers;
    if (ack) {
        m_log.acknowledged(line);
    }
}

void Station::endWhenAnswered()
{
    // With answers still waiting, the last delayed answer calls this again.
    if (m_delayedAnswers == 0) {
        m_port.drain();
    }
}

void Station::end()
{
    // The timer, the drained signal, a failure and stop() can all reach end(), so the guard keeps
    // the summary and done to one emission.
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_duration.stop();
    // With no forwarded line the span stays empty; a first line at 120 ms and a last at 870 ms
    // give 750.
    const std::optional<double> span =
        m_firstLineMs ? std::optional<double>(*m_lastLineMs - *m_firstLineMs) : std::nullopt;
    const double elapsedMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    if (m_output.json()) {
        JsonObject summary;
        summary.add("mode", "station")
            .add("lines", m_log.lines())
            .add("duplicates", m_log.resends())
            .add("heartbeats", m_log.heartbeats())
            .add("other", m_log.others())
            .add("answers", m_answers)
            .add("elapsed_ms", std::optional<double>(elapsedMs))
            .add("span_ms", span);
        m_output.summary(summary.text());
    } else {
        m_output.summary("lines " + std::to_string(m_log.lines()) + " (duplicates " + std::to_string(m_log.resends())
                         + "), heartbeats " + std::to_string(m_log.heartbeats()) + ", other "
                         + std::to_string(m_log.others()) + ", answers sent " + std::to_string(m_answers));
    }
    // The count is measured in new lines: count 5 with 6 forwarded lines, 2 of them resends, gives
    // 4 and exit code 1.
    const bool countMissed = m_options.count && m_log.newLines() < *m_options.count;
    Q_EMIT done(m_portFailed || countMissed ? 1 : 0);
}

} // namespace dravnik::sim

/*
 * Keeps a seat's view of the desk over MQTT. Events from the events topic are decoded into the
 * local event table. The queue topic replaces the seat's queue and marks which table rows wait. At
 * an operator seat, requests go out on the seat's request topic and replies come back on its reply
 * topic. Each request gets a rising id and waits in m_unanswered, where secondPassed ages it and
 * finally gives up on it; answered ignores any id that is no longer waiting. m_rowLines ties table
 * rows to journal lines so queue alarms can be matched to rows, and m_heldRows remembers each
 * row's holder so that held fires only on a change. Nothing connects until start is called.
 */
#include "app/seat/viewer_seat.h"

#include "app/table_layout.h"
#include "app/window_controls.h"
#include "core/cp1251.h"
#include "core/decoder_controls.h"
#include "core/journal_line.h"
#include "core/journal_record.h"
#include "mqtt/publisher.h"
#include "mqtt/topics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace dravnik::app {
namespace {

// The seat's controls are the decoder's set alone, defined once at construction.
core::ControlSet viewerControls()
{
    core::ControlSet controls;
    core::defineDecoderControls(controls);
    return controls;
}

} // namespace

// The decoder is given empty journal and object stores that live in this seat, along with the
// seat's table, clock and status.
ViewerSeat::ViewerSeat(core::SoundPlayer& sounds, mqtt::MqttLink& link, mqtt::BrokerSettings broker,
                       std::string clientId, bool operatorSeat)
    : m_link(link), m_broker(std::move(broker)), m_clientId(std::move(clientId)), m_controls(viewerControls()),
      m_noJournal({}, m_clock), m_noObjects({}),
      m_decoder(m_table, m_noObjects, m_noJournal, m_clock, sounds, m_status, m_controls),
      m_operatorSeat(operatorSeat)
{
    prepareEventTable(m_table);
    // Rows leave from the top as the table reaches its limit: their lines go with them.
    m_table.rowRemoved.connect([this](int row) {
        // A row beyond the recorded lines has no line to drop.
        if (row >= 0 && static_cast<std::size_t>(row) < m_rowLines.size()) {
            m_rowLines.erase(m_rowLines.begin() + row);
        }
        // Held rows above the removed one move down by one, and the removed row's holder is
        // dropped without a held signal. For example, held rows {3, 7} with row 5 removed become
        // {3, 6}.
        std::map<int, std::string> shifted;
        for (auto& [heldRow, holder] : m_heldRows) {
            if (heldRow != row) {
                shifted.emplace(heldRow > row ? heldRow - 1 : heldRow, std::move(holder));
            }
        }
        m_heldRows = std::move(shifted);
    });
    // The weak pointer expires once the seat is destroyed, so link signals that still arrive
    // afterwards do nothing.
    const std::weak_ptr<bool> alive = m_alive;
    m_link.received.connect([this, alive](const mqtt::MqttMessage& message) {
        if (!alive.expired()) {
            received(message);
        }
    });
    m_link.stateChanged.connect([this, alive](mqtt::LinkState state, const std::string&) {
        if (!alive.expired()) {
            stateChanged(state);
        }
    });
}

void ViewerSeat::secondPassed()
{
    m_status.showClock(m_clock.now());
    std::vector<int> expired;
    for (auto it = m_unanswered.begin(); it != m_unanswered.end();) {
        // Each call ages every waiting request by one. A request is given up on the call that
        // makes its count reach kAnswerSeconds, and its step record goes with it.
        if (++it->second < kAnswerSeconds) {
            ++it;
        } else {
            expired.push_back(it->first);
            m_stepRequests.erase(it->first);
            it = m_unanswered.erase(it);
        }
    }
    // Told once the list is settled: a listener may ask again at once.
    for (const int id : expired) {
        // An unanswered logout ends here, and the operator stays signed in as far as the seat
        // knows.
        if (m_loggingOut && id == m_lastRequest) {
            m_loggingOut = false;
        }
        refused(std::string(kUnanswered));
        if (m_loginDone && id == m_loginRequest) {
            // exchange empties m_loginDone before calling it, so the callback runs once and may
            // start a new login that stores another.
            std::exchange(m_loginDone, {})(std::string(kUnanswered));
        }
    }
}

void ViewerSeat::start()
{
    m_status.showClock(m_clock.now());
    // Connecting is shown at once, before the link reports anything.
    stateChanged(mqtt::LinkState::Connecting);
    mqtt::LinkOptions options{.broker = m_broker,
                              .clientId = m_clientId,
                              .cleanSession = false,
                              .subscriptions = {mqtt::eventsTopic(m_broker.prefix), mqtt::queueTopic(m_broker.prefix)}};
    if (m_operatorSeat) {
        // The desk learns from the broker when this seat goes, and lets its alarms go a while later.
        const std::string status = ownTopic(mqtt::kSeatStatus);
        options.will = mqtt::MqttMessage{status, std::string(mqtt::kOffline), true};
        options.birth = mqtt::MqttMessage{status, std::string(mqtt::kOnline), true};
        // Only an operator seat subscribes to its reply topic; received ignores that topic at a
        // viewer seat as well.
        options.subscriptions.push_back(ownTopic(mqtt::kSeatReply));
    }
    m_link.start(options);
}

std::string ViewerSeat::caption() const
{
    return std::string(kApplicationTitle) + (m_operatorSeat ? " | місце оператора " : " | перегляд ") +
           mqtt::describeBroker(m_broker);
}

void ViewerSeat::stateChanged(mqtt::LinkState state)
{
    // Panel 2 shows the link state. Lost and Refused also raise the "mqtt" warning, and any other
    // state clears it.
    m_status.setPanel(2, "MQTT: " + std::string(mqtt::stateText(state)));
    switch (state) {
    case mqtt::LinkState::Lost: m_warnings.set("mqtt", std::string(mqtt::kLostWarning)); break;
    case mqtt::LinkState::Refused: m_warnings.set("mqtt", std::string(mqtt::kRefusedWarning)); break;
    default: m_warnings.clear("mqtt"); break;
    }
}

bool ViewerSeat::remember(int number, const std::string& line)
{
    // The same number and line are shown only once. After kRememberedEvents newer events the
    // oldest pair is forgotten, so a repeat that arrives later than that is shown again.
    if (!m_shown.emplace(number, line).second) {
        return false;
    }
    m_shownOrder.emplace_back(number, line);
    if (m_shownOrder.size() > kRememberedEvents) {
        m_shown.erase(m_shownOrder.front());
        m_shownOrder.pop_front();
    }
    return true;
}

void ViewerSeat::received(const mqtt::MqttMessage& message)
{
    // A payload that is not a JSON object yields an empty object.
    const QJsonObject payload = QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
    if (message.topic == mqtt::eventsTopic(m_broker.prefix)) {
        showEvent(payload);
    } else if (message.topic == mqtt::queueTopic(m_broker.prefix)) {
        showQueue(payload);
    } else if (m_operatorSeat && message.topic == ownTopic(mqtt::kSeatReply)) {
        answered(payload);
    }
}

void ViewerSeat::ask(QJsonObject request)
{
    // The id is used up even if publishing fails. The operator field is empty before sign-in.
    request.insert(QStringLiteral("id"), ++m_lastRequest);
    request.insert(QStringLiteral("operator"), QString::fromStdString(m_operator));
    if (!m_link.publish({ownTopic(mqtt::kSeatRequest),
                         QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(), false})) {
        // Callers catch this invalid_argument to report it; the request is then not waited for.
        throw std::invalid_argument("немає зв'язку з брокером: запит не надіслано");
    }
    // Only a request that was sent is counted.
    m_unanswered[m_lastRequest] = 0;
}

void ViewerSeat::login(const std::string& name, const std::string& password,
                       std::function<void(const std::string&)> done)
{
    ask({{QStringLiteral("action"), QStringLiteral("login")},
         {QStringLiteral("name"), QString::fromStdString(name)},
         {QStringLiteral("password"), QString::fromStdString(password)}});
    // This is recorded after ask, so a send that throws never stores done, and the caller reports
    // the error itself.
    m_loginRequest = m_lastRequest;
    m_loginDone = std::move(done);
}

void ViewerSeat::logout()
{
    ask({{QStringLiteral("action"), QStringLiteral("logout")}});
    // This is set only once the logout is sent. Its reply clears the operator.
    m_loggingOut = true;
}

std::string ViewerSeat::ownTopic(std::string_view leaf) const
{
    return mqtt::seatTopic(m_broker.prefix, mqtt::topicLevel(m_clientId), leaf);
}

std::string ViewerSeat::waitingLineOf(int row) const
{
    // Row 0 is never an alarm row. A row must have a recorded line and be marked as waiting in the
    // table, so "take 0" or a row past the recorded lines throws.
    if (row <= 0 || static_cast<std::size_t>(row) >= m_rowLines.size() || m_table.awaiting(row) == 0) {
        throw std::invalid_argument("row " + std::to_string(row) + " waits for no acknowledgement");
    }
    return m_rowLines[static_cast<std::size_t>(row)];
}

void ViewerSeat::take(int row, bool release)
{
    takeAlarm(waitingLineOf(row), release);
}

void ViewerSeat::acknowledge(std::optional<int> row, int disposition, const std::string& comment)
{
    // With no row, the acknowledgement covers all waiting alarms.
    acknowledgeAlarm(row ? std::optional(waitingLineOf(*row)) : std::nullopt, disposition, comment);
}

void ViewerSeat::takeAlarm(const std::string& line, bool release)
{
    // Lines are kept in cp1251 and go to the desk as UTF-8.
    ask({{QStringLiteral("action"), release ? QStringLiteral("release") : QStringLiteral("take")},
         {QStringLiteral("line"), QString::fromStdString(core::cp1251ToUtf8(line))}});
}

void ViewerSeat::acknowledgeAlarm(std::optional<std::string> line, int disposition, const std::string& comment)
{
    QJsonObject request{{QStringLiteral("action"), QStringLiteral("ack")},
                        {QStringLiteral("disposition"), disposition},
                        {QStringLiteral("comment"), QString::fromStdString(comment)}};
    if (line) {
        request.insert(QStringLiteral("line"), QString::fromStdString(core::cp1251ToUtf8(*line)));
    }
    ask(request);
}

void ViewerSeat::askCard(const std::string& object, const std::string& line)
{
    QJsonObject request{{QStringLiteral("action"), QStringLiteral("card")},
                        {QStringLiteral("object"), QString::fromStdString(object)}};
    if (!line.empty()) {
        request.insert(QStringLiteral("line"), QString::fromStdString(core::cp1251ToUtf8(line)));
    }
    ask(request);
}

void ViewerSeat::tickStep(const std::string& line, int step, int row)
{
    ask({{QStringLiteral("action"), QStringLiteral("step")},
         {QStringLiteral("line"), QString::fromStdString(core::cp1251ToUtf8(line))},
         {QStringLiteral("step"), step}});
    // The row and step are kept under the request id so that the reply can be reported as stepDone
    // for that row.
    m_stepRequests[m_lastRequest] = {row, step};
}

void ViewerSeat::answered(const QJsonObject& reply)
{
    const bool ok = reply.value(QStringLiteral("ok")).toBool();
    const std::string error = reply.value(QStringLiteral("error")).toString().toStdString();
    const int id = reply.value(QStringLiteral("id")).toInt();
    // The step record is removed even for an id that is no longer waiting, so a late reply still
    // cleans it up.
    const auto stepRequest = m_stepRequests.find(id);
    const std::optional<std::pair<int, int>> step =
        stepRequest == m_stepRequests.end() ? std::nullopt : std::optional(stepRequest->second);
    if (stepRequest != m_stepRequests.end()) {
        m_stepRequests.erase(stepRequest);
    }
    if (m_unanswered.erase(id) == 0) {
        return; // not this seat's, or told as unanswered already
    }
    if (ok && step) {
        const QJsonArray steps = reply.value(QStringLiteral("plan")).toObject().value(QStringLiteral("steps")).toArray();
        // Steps count from 1, so step 1 reads plan.steps[0]. A missing entry gives an empty text.
        stepDone(step->first, step->second, steps.at(step->second - 1).toString().toStdString());
    }
    if (ok && reply.contains(QStringLiteral("card"))) {
        cardReceived(reply);
    }
    if (!ok) {
        refused(error);
    } else if (reply.contains(QStringLiteral("operator"))) {
        m_operator = reply.value(QStringLiteral("operator")).toString().toStdString();
        m_role = reply.value(QStringLiteral("role")).toString().toStdString();
        m_dispositions.clear();
        for (const QJsonValue text : reply.value(QStringLiteral("dispositions")).toArray()) {
            m_dispositions.push_back(text.toString().toStdString());
        }
        signedIn(m_operator);
    } else if (m_loggingOut && id == m_lastRequest) {
        m_loggingOut = false;
        m_operator.clear();
        m_role.clear();
        signedIn(m_operator);
    }
    // Told last, once the seat is what the answer made it.
    if (m_loginDone && id == m_loginRequest) {
        std::exchange(m_loginDone, {})(ok ? std::string() : error);
    }
}

void ViewerSeat::showEvent(const QJsonObject& event)
{
    // Lines arrive as UTF-8 and are kept in cp1251, the same as journal lines.
    const std::string line = core::utf8ToCp1251(event.value(QStringLiteral("line")).toString().toStdString());
    const int number = event.value(QStringLiteral("number")).toInt();
    const std::optional<std::string> report = core::forwardedLine(line);
    const std::optional<core::JournalRecord> record = core::parseJournalLine(line);
    // An event that is not a forwarded line, does not parse, or was already shown is dropped.
    // remember runs last, so an event that fails to parse is never remembered.
    if (!report || !record || !remember(number, line)) {
        return;
    }
    std::vector<std::string> links;
    for (const QJsonValue link : event.value(QStringLiteral("links")).toArray()) {
        links.push_back(link.toString().toStdString());
    }
    // The desk's card names the zone or the user; the seat shows the name as the desk does.
    const QJsonValue zoneName = event.value(QStringLiteral("zone_name"));
    // zone_name wins when it is a string. Otherwise user_name is used, and if both are absent the
    // name is empty.
    const QString name = (zoneName.isString() ? zoneName : event.value(QStringLiteral("user_name"))).toString();
    const int row = m_decoder.ShowEvent(core::portTagOf(record->tag), *report,
                                        {record->when, event.value(QStringLiteral("address")).toString().toStdString(),
                                         number, core::cp1251ToUtf8(record->tag), std::move(links), false,
                                         name.toStdString()});
    // Only a positive row is tied to its line.
    if (row > 0) {
        if (m_rowLines.size() <= static_cast<std::size_t>(row)) {
            // The vector grows to reach the row, and any gap is filled with empty lines.
            m_rowLines.resize(static_cast<std::size_t>(row) + 1);
        }
        m_rowLines[static_cast<std::size_t>(row)] = line;
        // The queue may have come before the alarm's own event.
        if (std::any_of(m_queue.begin(), m_queue.end(), [&line](const SeatAlarm& alarm) { return alarm.line == line; })) {
            markWaiting();
        }
    }
}

void ViewerSeat::showQueue(const QJsonObject& queue)
{
    const auto text = [](const QJsonObject& fields, const char* key) {
        return fields.value(QLatin1String(key)).toString().toStdString();
    };
    // The queue is replaced whole, and lines are converted to cp1251 so they compare with
    // m_rowLines.
    m_queue.clear();
    for (const QJsonValue alarm : queue.value(QStringLiteral("alarms")).toArray()) {
        const QJsonObject fields = alarm.toObject();
        m_queue.push_back({core::utf8ToCp1251(text(fields, "line")), text(fields, "object"), text(fields, "event"),
                           text(fields, "since"), fields.value(QStringLiteral("priority")).toInt(),
                           text(fields, "held_by"), text(fields, "seat")});
    }
    markWaiting();
    // The desk lists the alarms to handle next and counts them all.
    const int count = queue.value(QStringLiteral("count")).toInt(static_cast<int>(m_queue.size()));
    m_status.setPanel(core::StatusBar::kAwaitingPanel,
                      count == 0 ? std::string() : "Чекають підтвердження: " + std::to_string(count));
    awaitingChanged(count);
    queueChanged();
}

void ViewerSeat::markWaiting()
{
    // Each waiting alarm marks one row of its line, the latest not yet marked.
    std::unordered_map<std::string_view, std::vector<std::size_t>> rowsOfLine; // oldest row first
    // Row 0 is skipped, and rows are pushed oldest first.
    for (std::size_t row = 1; row < m_rowLines.size(); ++row) {
        rowsOfLine[m_rowLines[row]].push_back(row);
    }
    std::vector<bool> marked(m_rowLines.size(), false);
    std::map<int, std::string> heldRows;
    for (const SeatAlarm& alarm : m_queue) {
        const auto rows = rowsOfLine.find(alarm.line);
        if (rows == rowsOfLine.end() || rows->second.empty()) {
            continue;
        }
        // Two alarms with the same line take the two newest rows. With that line at rows 3, 8 and
        // 12, the first alarm marks row 12 and the second marks row 8.
        const std::size_t row = rows->second.back();
        rows->second.pop_back();
        marked[row] = true;
        if (!alarm.heldBy.empty()) {
            heldRows[static_cast<int>(row)] = alarm.heldBy;
        }
    }
    // Unmarked rows are reset to 0. The loop is bounded by the table's row count because recorded
    // lines may reach past it.
    for (std::size_t row = 1; row < m_rowLines.size() && static_cast<int>(row) < m_table.rowCount(); ++row) {
        m_table.setAwaiting(static_cast<int>(row), marked[row] ? 1 : 0);
    }
    // Told as it changes: taken, let go, or gone with its acknowledgement.
    for (const auto& [row, holder] : heldRows) {
        const auto before = m_heldRows.find(row);
        if (before == m_heldRows.end() || before->second != holder) {
            held(row, holder);
        }
    }
    for (const auto& [row, holder] : m_heldRows) {
        if (!heldRows.contains(row)) {
            // An empty holder tells listeners that the row is no longer held.
            held(row, std::string());
        }
    }
    m_heldRows = std::move(heldRows);
}

} // namespace dravnik::app

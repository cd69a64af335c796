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

namespace dravnik::app {
namespace {

core::ControlSet viewerControls()
{
    core::ControlSet controls;
    core::defineDecoderControls(controls);
    return controls;
}

} // namespace

ViewerSeat::ViewerSeat(core::SoundPlayer& sounds, mqtt::MqttLink& link, mqtt::BrokerSettings broker,
                       std::string clientId)
    : m_link(link), m_broker(std::move(broker)), m_clientId(std::move(clientId)), m_controls(viewerControls()),
      m_noJournal({}, m_clock), m_noObjects({}),
      m_decoder(m_table, m_noObjects, m_noJournal, m_clock, sounds, m_status, m_controls)
{
    prepareEventTable(m_table);
    // Rows leave from the top as the table reaches its limit: their lines go with them.
    m_table.rowRemoved.connect([this](int row) {
        if (row >= 0 && static_cast<std::size_t>(row) < m_rowLines.size()) {
            m_rowLines.erase(m_rowLines.begin() + row);
        }
    });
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

void ViewerSeat::showClock()
{
    m_status.showClock(m_clock.now());
}

void ViewerSeat::start()
{
    showClock();
    stateChanged(mqtt::LinkState::Connecting);
    m_link.start({.broker = m_broker,
                  .clientId = m_clientId,
                  .cleanSession = false,
                  .subscriptions = {mqtt::eventsTopic(m_broker.prefix), mqtt::queueTopic(m_broker.prefix)}});
}

std::string ViewerSeat::caption() const
{
    return std::string(kApplicationTitle) + " | перегляд " + mqtt::describeBroker(m_broker);
}

void ViewerSeat::stateChanged(mqtt::LinkState state)
{
    m_status.setPanel(2, "MQTT: " + std::string(mqtt::stateText(state)));
    switch (state) {
    case mqtt::LinkState::Lost: m_warnings.set("mqtt", std::string(mqtt::kLostWarning)); break;
    case mqtt::LinkState::Refused: m_warnings.set("mqtt", std::string(mqtt::kRefusedWarning)); break;
    default: m_warnings.clear("mqtt"); break;
    }
}

bool ViewerSeat::remember(int number, const std::string& line)
{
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
    const QJsonObject payload = QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
    if (message.topic == mqtt::eventsTopic(m_broker.prefix)) {
        showEvent(payload);
    } else if (message.topic == mqtt::queueTopic(m_broker.prefix)) {
        showQueue(payload);
    }
}

void ViewerSeat::showEvent(const QJsonObject& event)
{
    const std::string line = core::utf8ToCp1251(event.value(QStringLiteral("line")).toString().toStdString());
    const int number = event.value(QStringLiteral("number")).toInt();
    const std::optional<std::string> report = core::forwardedLine(line);
    const std::optional<core::JournalRecord> record = core::parseJournalLine(line);
    if (!report || !record || !remember(number, line)) {
        return;
    }
    std::vector<std::string> links;
    for (const QJsonValue link : event.value(QStringLiteral("links")).toArray()) {
        links.push_back(link.toString().toStdString());
    }
    // The desk's card names the zone or the user; the seat shows the name as the desk does.
    const QJsonValue zoneName = event.value(QStringLiteral("zone_name"));
    const QString name = (zoneName.isString() ? zoneName : event.value(QStringLiteral("user_name"))).toString();
    const int row = m_decoder.ShowEvent(core::portTagOf(record->tag), *report,
                                        {record->when, event.value(QStringLiteral("address")).toString().toStdString(),
                                         number, core::cp1251ToUtf8(record->tag), std::move(links), false,
                                         name.toStdString()});
    if (row > 0) {
        if (m_rowLines.size() <= static_cast<std::size_t>(row)) {
            m_rowLines.resize(static_cast<std::size_t>(row) + 1);
        }
        m_rowLines[static_cast<std::size_t>(row)] = line;
        // The queue may have come before the alarm's own event.
        if (std::find(m_waitingLines.begin(), m_waitingLines.end(), line) != m_waitingLines.end()) {
            markWaiting();
        }
    }
}

void ViewerSeat::showQueue(const QJsonObject& queue)
{
    m_waitingLines.clear();
    for (const QJsonValue alarm : queue.value(QStringLiteral("alarms")).toArray()) {
        m_waitingLines.push_back(
            core::utf8ToCp1251(alarm.toObject().value(QStringLiteral("line")).toString().toStdString()));
    }
    markWaiting();
    const int count = static_cast<int>(m_waitingLines.size());
    m_status.setPanel(core::StatusBar::kAwaitingPanel,
                      count == 0 ? std::string() : "Чекають підтвердження: " + std::to_string(count));
    awaitingChanged(count);
}

void ViewerSeat::markWaiting()
{
    // Each waiting alarm marks one row of its line, the latest not yet marked.
    std::vector<bool> marked(m_rowLines.size(), false);
    for (std::size_t alarm = 0; alarm < m_waitingLines.size(); ++alarm) {
        for (std::size_t row = m_rowLines.size(); row-- > 1;) {
            if (!marked[row] && m_rowLines[row] == m_waitingLines[alarm]) {
                marked[row] = true;
                break;
            }
        }
    }
    for (std::size_t row = 1; row < m_rowLines.size() && static_cast<int>(row) < m_table.rowCount(); ++row) {
        m_table.setAwaiting(static_cast<int>(row), marked[row] ? 1 : 0);
    }
}

} // namespace dravnik::app

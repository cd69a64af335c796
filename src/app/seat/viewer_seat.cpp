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
                  .subscriptions = {mqtt::eventsTopic(m_broker.prefix)}});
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
    if (message.topic != mqtt::eventsTopic(m_broker.prefix)) {
        return;
    }
    const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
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
    m_decoder.ShowEvent(core::portTagOf(record->tag), *report,
                        {record->when, event.value(QStringLiteral("address")).toString().toStdString(), number,
                         core::cp1251ToUtf8(record->tag), std::move(links), false, name.toStdString()});
}

} // namespace dravnik::app

#include "mqtt/publisher.h"

#include "core/cp1251.h"
#include "core/event_look.h"
#include "core/journal_line.h"
#include "core/report_line.h"
#include "core/text_lines.h"
#include "mqtt/event_message.h"
#include "mqtt/home_assistant.h"
#include "mqtt/topics.h"

#include <cstdio>
#include <stdexcept>

namespace dravnik::mqtt {
namespace {

constexpr std::string_view kWarningSlot = "mqtt";

} // namespace

std::string_view stateText(LinkState state)
{
    switch (state) {
    case LinkState::Off: return "вимкнено";
    case LinkState::Connecting: return "підключення…";
    case LinkState::Connected: return "підключено";
    case LinkState::Refused: return "пароль не прийнято";
    case LinkState::Lost: return "немає зв'язку";
    }
    return "";
}

void Publisher::defineControls(core::ControlSet& controls)
{
    constexpr const char* kAutoHint = "Автоматично підключити канал при старті програми";
    controls.add({.name = "GB_Mqtt", .caption = "MQTT брокер"});
    controls.add({.name = "CB_CON_MQTT", .caption = "A", .hint = kAutoHint});
    controls.add({.name = "Label_MqttHost", .caption = "Адреса:"});
    controls.add({.name = "Edit_MqttHost", .hint = "Адреса MQTT брокера", .text = "127.0.0.1", .maxLength = 253});
    controls.add({.name = "Label_MqttPort", .caption = "Порт:"});
    controls.add({.name = "Edit_MqttPort", .hint = "Порт MQTT брокера", .text = "1883", .maxLength = 5});
    controls.add({.name = "Label_MqttUser", .caption = "Користувач:"});
    controls.add({.name = "Edit_MqttUser", .hint = "Ім'я для MQTT брокера", .maxLength = 64});
    controls.add({.name = "Label_MqttPassword", .caption = "Пароль:"});
    controls.add({.name = "Edit_MqttPassword", .hint = "Пароль для MQTT брокера", .maxLength = 64, .secret = true});
    controls.add({.name = "Label_MqttPrefix", .caption = "Префікс:"});
    controls.add({.name = "Edit_MqttPrefix",
                  .hint = "Початок усіх тем пульта: <префікс>/events, <префікс>/status, <префікс>/objects/...",
                  .text = std::string(kDefaultPrefix),
                  .maxLength = 64});
    controls.add({.name = "CB_MqttTls", .caption = "TLS", .hint = "Шифроване з'єднання (mqtts)"});
    controls.add({.name = "CB_MqttDiscovery",
                  .caption = "Home Assistant",
                  .hint = "Оголошувати об'єкти під наглядом для Home Assistant"});
    controls.add({.name = "CB_MqttOn", .caption = "Публікувати", .hint = "Передавати події на MQTT брокер"});
    controls.add({.name = "Label_SeatGone", .caption = "Місце без зв'язку, с:"});
    controls.add({.name = "Edit_SeatGone",
                  .hint = "Через скільки секунд тривоги, взяті місцем оператора, що зникло, звільняються",
                  .text = "60",
                  .maxLength = 4});
    controls.add({.name = "Label_MqttState", .caption = std::string(stateText(LinkState::Off))});
}

Publisher::Publisher(core::Journal& journal, core::ControlSet& controls, MqttLink& link, CursorFile cursor,
                     core::StatusWarnings& warnings, core::Defer defer, PublisherPeers peers, std::string clientId)
    : m_journal(journal), m_controls(controls), m_link(link), m_cursorFile(std::move(cursor)),
      m_announcedFile(m_cursorFile.path().parent_path() / kAnnouncedFileName), m_warnings(warnings),
      m_peers(std::move(peers)), m_clientId(std::move(clientId)), m_onBox(controls.at("CB_MqttOn")),
      m_stateLabel(controls.at("Label_MqttState")), m_pumpLater(defer, 0, [this] { pump(); }),
      m_objectStatesLater(defer, kObjectStateMilliseconds, [this] { publishObjectStates(); }),
      m_markSaveLater(defer, kMarkSaveMilliseconds, [this] { saveMark(); })
{
    const std::weak_ptr<bool> alive = m_alive;
    m_journal.changed.connect([this, alive] {
        if (!alive.expired()) {
            schedulePump();
        }
    });
    m_link.stateChanged.connect([this, alive](LinkState state, const std::string&) {
        if (!alive.expired()) {
            linkStateChanged(state);
        }
    });
    m_link.confirmed.connect([this, alive](int id) {
        if (!alive.expired()) {
            confirmed(id);
        }
    });
}

void Publisher::restoreCursor()
{
    m_savedMark = m_cursorFile.load();
    m_follower.resume(m_savedMark);
}

void Publisher::useBroker(const BrokerSettings& broker)
{
    m_controls.setText(m_controls.at("Edit_MqttHost"), broker.host);
    m_controls.setText(m_controls.at("Edit_MqttPort"), std::to_string(broker.port));
    m_controls.setText(m_controls.at("Edit_MqttUser"), broker.user);
    m_controls.setText(m_controls.at("Edit_MqttPassword"), broker.password);
    m_controls.setText(m_controls.at("Edit_MqttPrefix"), broker.prefix);
    m_controls.setChecked(m_controls.at("CB_MqttTls"), broker.tls);
}

BrokerSettings Publisher::settingsFromControls() const
{
    BrokerSettings broker;
    broker.host = core::trimmed(m_controls.at("Edit_MqttHost").text);
    if (broker.host.empty()) {
        throw std::invalid_argument(std::string(kNoHostMessage));
    }
    broker.port = parseBrokerPort(core::trimmed(m_controls.at("Edit_MqttPort").text));
    broker.user = m_controls.at("Edit_MqttUser").text;
    broker.password = m_controls.at("Edit_MqttPassword").text;
    broker.prefix = core::trimmed(m_controls.at("Edit_MqttPrefix").text);
    checkTopicPrefix(broker.prefix);
    broker.tls = m_controls.at("CB_MqttTls").checked;
    return broker;
}

void Publisher::switched()
{
    const bool on = m_onBox.checked;
    if (on == m_on) {
        return;
    }
    if (!on) {
        m_on = false;
        m_link.stop(MqttMessage{statusTopic(m_prefix), std::string(kOffline), true});
        linkStateChanged(LinkState::Off);
        saveMark();
        return;
    }
    BrokerSettings broker;
    try {
        broker = settingsFromControls();
    } catch (const std::invalid_argument&) {
        m_controls.setChecked(m_onBox, false);
        throw;
    }
    m_on = true;
    m_prefix = broker.prefix;
    m_eventsTopic = eventsTopic(m_prefix);
    m_acksTopic = acksTopic(m_prefix);
    m_discovery = m_controls.at("CB_MqttDiscovery").checked;
    m_refusalTold = false;
    const MqttMessage online{statusTopic(m_prefix), std::string(kOnline), true};
    const MqttMessage offline{statusTopic(m_prefix), std::string(kOffline), true};
    // The operator seats' requests and their comings and goings come to the desk.
    m_link.start({.broker = broker,
                  .clientId = m_clientId,
                  .will = offline,
                  .birth = online,
                  .subscriptions = {seatTopic(m_prefix, "+", kSeatRequest), seatTopic(m_prefix, "+", kSeatStatus)}});
}

bool Publisher::forwarding() const { return m_on && m_follower.pending(); }

void Publisher::shutDown()
{
    if (m_on) {
        m_on = false;
        m_link.stop(MqttMessage{statusTopic(m_prefix), std::string(kOffline), true});
    }
    saveMark();
}

void Publisher::linkStateChanged(LinkState state)
{
    if (!m_on && state != LinkState::Off) {
        return; // a late word from a link already stopped
    }
    m_state = state;
    m_controls.setCaption(m_stateLabel, std::string(stateText(state)));
    if (state != LinkState::Connected) {
        // Unconfirmed lines and acknowledgements go out again on the next connection.
        m_inFlight.clear();
        for (PendingAck& ack : m_acks) {
            ack.id.reset();
        }
        m_queueSent = false;
        m_queueInFlight.reset();
    }
    switch (state) {
    case LinkState::Lost: m_warnings.set(kWarningSlot, std::string(kLostWarning)); break;
    case LinkState::Refused: m_warnings.set(kWarningSlot, std::string(kRefusedWarning)); break;
    default: m_warnings.clear(kWarningSlot); break;
    }
    if (state == LinkState::Connected) {
        announceObjects();
        publishObjectStates();
        publishAcks();
        publishQueue();
        pump();
    }
    // Said once each time publishing is switched on, not at every retry.
    if (state == LinkState::Refused && !m_refusalTold) {
        m_refusalTold = true;
        m_peers.tell(std::string(kRefusedMessage));
    }
}

void Publisher::supervisionChanged()
{
    if (m_on && m_state == LinkState::Connected) {
        announceObjects();
    }
}

void Publisher::announceObjects()
{
    const std::set<AnnouncedObjects::Object> before = m_announcedFile.load();
    std::set<AnnouncedObjects::Object> now;
    for (const std::string& account : m_peers.supervisedAccounts()) {
        now.emplace(m_prefix, account);
    }
    std::set<AnnouncedObjects::Object> kept;
    for (const auto& object : before) {
        const auto& [prefix, account] = object;
        const bool supervised = now.contains(object);
        if (supervised && m_discovery) {
            continue;
        }
        for (const MqttMessage& message : discoveryRemovals(prefix, account)) {
            if (!m_link.publish(message)) {
                kept.insert(object); // taken back at the next connection
            }
        }
        if (!supervised) {
            // Gone from the list: its retained state goes too, and no pending one replaces it.
            m_objectEvents.erase(account);
            m_link.publish({objectTopic(prefix, account), std::string(), true});
        }
    }
    if (m_discovery) {
        for (const auto& [prefix, account] : now) {
            for (const MqttMessage& message : discoveryMessages(prefix, account)) {
                if (m_link.publish(message)) {
                    kept.emplace(prefix, account);
                }
            }
        }
    }
    if (kept == before) {
        return;
    }
    try {
        m_announcedFile.save(kept);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dravnik: MQTT: %s\n", error.what());
    }
}

void Publisher::schedulePump()
{
    if (m_pumpLater.due() || !m_on) {
        return;
    }
    // Without a broker, or with a full window, new lines wait for the next
    // connection or confirmation, which pump anyway; only an emptied journal
    // must be noticed now.
    const bool stalled = m_state != LinkState::Connected || static_cast<int>(m_inFlight.size()) >= kWindow;
    if (stalled && m_journal.lineCount() >= m_follower.cursor()) {
        return;
    }
    // Never inside the report's own handling: its panel is answered first.
    m_pumpLater.ask();
}

void Publisher::pump()
{
    if (!m_on) {
        return;
    }
    if (m_follower.restartIfEmptied()) {
        m_inFlight.clear();
        m_markSaveLater.ask();
    }
    if (m_state != LinkState::Connected) {
        return;
    }
    while (static_cast<int>(m_inFlight.size()) < kWindow &&
           static_cast<int>(m_inFlight.size()) < m_follower.available()) {
        const int offset = static_cast<int>(m_inFlight.size());
        const std::string& line = m_follower.line(offset);
        const std::optional<std::string> report = core::forwardedLine(line);
        if (!report) {
            m_inFlight.push_back({0, true}); // no report in it: nothing to publish
            continue;
        }
        const std::string_view account = core::account(*report);
        std::string address = m_peers.address(account);
        const std::vector<std::string> links = m_peers.links ? m_peers.links(line) : std::vector<std::string>{};
        const std::string name = m_peers.eventName ? m_peers.eventName(core::cp1251ToUtf8(account),
                                                                       core::lookOfEvent(core::eventKey(*report)).key,
                                                                       core::cp1251ToUtf8(core::zone(*report)))
                                                   : std::string();
        MqttMessage event{m_eventsTopic,
                          *eventMessage(line, m_follower.cursor() + offset + 1, address, links, name), false};
        const std::optional<int> id = m_link.publish(event);
        if (!id) {
            break; // the connection just ended; its state change is on the way
        }
        m_inFlight.push_back({*id, false});
        m_objectEvents.insert_or_assign(std::string(account), ObjectEvent{std::move(address), std::move(event.payload)});
        m_objectStatesLater.ask();
    }
    advance();
}

void Publisher::publishObjectStates()
{
    // Without a connection they wait for the next one.
    while (m_on && m_state == LinkState::Connected && !m_objectEvents.empty()) {
        const auto first = m_objectEvents.begin();
        const std::string& account = first->first;
        const ObjectEvent& last = first->second;
        if (!m_link.publish({objectTopic(m_prefix, account),
                             objectStateMessage(account, last.address, m_peers.lost(account), last.event), true})) {
            return;
        }
        m_objectEvents.erase(first);
    }
}

void Publisher::acknowledged(const core::AckRecord& record, std::string_view dispositionText)
{
    if (!m_on) {
        return;
    }
    m_acks.push_back({ackMessage(record, dispositionText), std::nullopt});
    publishAcks();
}

void Publisher::publishAcks()
{
    if (!m_on || m_state != LinkState::Connected) {
        return;
    }
    for (PendingAck& ack : m_acks) {
        if (ack.id) {
            continue;
        }
        ack.id = m_link.publish({m_acksTopic, ack.payload, false});
        if (!ack.id) {
            return; // the connection just ended; the next one sends it
        }
    }
}

void Publisher::queueChanged(std::string payload)
{
    if (payload == m_queuePayload) {
        return; // told already, or on its way
    }
    m_queuePayload = std::move(payload);
    m_queueSent = false;
    publishQueue();
}

void Publisher::publishQueue()
{
    if (!m_on || m_state != LinkState::Connected || m_queueSent || m_queueInFlight || m_queuePayload.empty()) {
        return;
    }
    // Retained: a seat that comes later gets the latest queue at once.
    m_queueInFlight = m_link.publish({queueTopic(m_prefix), m_queuePayload, true});
    m_queueSent = m_queueInFlight.has_value();
}

void Publisher::confirmed(int id)
{
    if (id == m_queueInFlight) {
        m_queueInFlight.reset();
        publishQueue(); // a newer queue told meanwhile
        return;
    }
    for (auto ack = m_acks.begin(); ack != m_acks.end(); ++ack) {
        if (ack->id == id) {
            m_acks.erase(ack);
            return;
        }
    }
    for (InFlight& entry : m_inFlight) {
        if (entry.id == id && !entry.confirmed) {
            entry.confirmed = true;
            advance();
            pump();
            return;
        }
    }
}

void Publisher::advance()
{
    bool moved = false;
    while (!m_inFlight.empty() && m_inFlight.front().confirmed) {
        m_inFlight.pop_front();
        m_follower.advance();
        moved = true;
    }
    if (moved) {
        m_markSaveLater.ask();
    }
}

void Publisher::saveMark()
{
    const core::FollowerMark mark = m_follower.mark();
    if (mark == m_savedMark) {
        return;
    }
    try {
        m_cursorFile.save(mark);
        m_savedMark = mark;
    } catch (const core::FileError& error) {
        // Only a restart would suffer: it publishes again from an older line.
        if (!m_markFailureTold) {
            m_markFailureTold = true;
            std::fprintf(stderr, "dravnik: MQTT: %s\n", error.what());
        }
    }
}

} // namespace dravnik::mqtt

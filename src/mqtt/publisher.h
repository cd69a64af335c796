#pragma once

#include "core/ack_record.h"
#include "core/controls.h"
#include "core/deferred_task.h"
#include "core/journal.h"
#include "core/journal_follower.h"
#include "core/status_warnings.h"
#include "core/timer.h"
#include "mqtt/announced_objects.h"
#include "mqtt/broker_settings.h"
#include "mqtt/cursor_file.h"
#include "mqtt/mqtt_link.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::mqtt {

inline constexpr std::string_view kRefusedMessage = "MQTT брокер не прийняв ім'я користувача або пароль";
inline constexpr std::string_view kLostWarning = "MQTT: немає зв'язку з брокером";
inline constexpr std::string_view kRefusedWarning = "MQTT: брокер не прийняв пароль";
inline constexpr std::string_view kNoHostMessage = "Не вказано адресу MQTT брокера";

// The operator's words for a link state, as the group shows it.
std::string_view stateText(LinkState state);

// What the publisher asks of the rest of the desk.
struct PublisherPeers {
    std::function<std::string(std::string_view account)> address;     // UTF-8, empty when unknown
    std::function<std::vector<std::string>(std::string_view journalLine)> links; // that came with the event
    // The name of the event's zone or user from the object's card (UTF-8), empty when none.
    std::function<std::string(std::string_view account, std::string_view shownKey, std::string_view zone)> eventName;
    std::function<std::optional<bool>(std::string_view account)> lost; // nothing: not supervised
    std::function<std::vector<std::string>()> supervisedAccounts;
    std::function<void(const std::string&)> tell;                      // a box for the operator
};

// Publishes every journal line to an MQTT broker, in journal order, each
// counted as delivered once the broker has confirmed it (QoS 1). It follows
// the journal as the station's retransmitter does: the journal is the queue,
// so a broker that is down or slow holds nothing up but the publishing
// itself; its lines go out when it is back. Up to kWindow lines await their
// confirmation at a time; a connection that ends forgets its unconfirmed
// lines and they are published again on the next one (at least once; a
// repeat carries the same line and number). Where it stands survives a
// restart in the cursor file.
//
// Beside the events it keeps the acknowledgements on <prefix>/acks, <prefix>/status ("online", and "offline" as the
// broker's last will), each object's last event and supervision state under
// <prefix>/objects/<object> (retained, a moment after the event), and
// optionally Home Assistant's discovery messages for the supervised objects,
// taken back (with the object's state) when an object leaves the list; what
// was announced is kept beside the cursor file.
class Publisher final {
public:
    static constexpr int kWindow = 64;
    // The cursor file is written at most this often while lines are confirmed.
    static constexpr int kMarkSaveMilliseconds = 1000;
    // Object states go out this long after an event changed them, each
    // object's latest only: a flood of reports costs one message per event,
    // not two.
    static constexpr int kObjectStateMilliseconds = 200;

    // The group "MQTT" of the settings panel.
    static void defineControls(core::ControlSet& controls);

    Publisher(core::Journal& journal, core::ControlSet& controls, MqttLink& link, CursorFile cursor,
              core::StatusWarnings& warnings, core::Defer defer, PublisherPeers peers, std::string clientId);
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // At start-up, once the journal is loaded: goes on after the line the
    // broker confirmed last.
    void restoreCursor();
    // The command line's broker: its values replace the group's.
    void useBroker(const BrokerSettings& broker);
    // Follows the on/off box: starts or stops publishing. Settings that
    // cannot be used throw std::invalid_argument with the operator's message,
    // and the box goes off again.
    void switched();
    // Publishing is on and journal lines still wait for the broker: the
    // journal must not move into history yet.
    bool forwarding() const;
    // At exit: "offline" goes out and the cursor file is written.
    void shutDown();
    // The supervision list was read again: objects that left it leave Home
    // Assistant and their state topic goes (now, or at the next connection).
    void supervisionChanged();
    // An acknowledgement made while publishing is on goes to <prefix>/acks;
    // one made while the broker is away goes at the next connection (held
    // in memory: Acks.txt stays the record).
    void acknowledged(const core::AckRecord& record, std::string_view dispositionText);
    // The queue of waiting alarms changed: its latest form goes to
    // <prefix>/queue, retained, now or at the next connection.
    void queueChanged(std::string payload);

    LinkState state() const { return m_state; }
    // The desk's topics' prefix while publishing is on.
    const std::string& prefix() const { return m_prefix; }
    int cursor() const { return m_follower.cursor(); }
    int awaitingConfirmation() const { return static_cast<int>(m_inFlight.size()); }

private:
    struct InFlight {
        int id;
        bool confirmed;
    };

    BrokerSettings settingsFromControls() const;
    void linkStateChanged(LinkState state);
    void confirmed(int id);
    void schedulePump();
    void pump();
    void advance();
    void saveMark();
    // Announces the supervised objects and takes back those no longer supervised.
    void announceObjects();
    void publishObjectStates();
    void publishAcks();
    void publishQueue();

    core::Journal& m_journal;
    core::ControlSet& m_controls;
    MqttLink& m_link;
    CursorFile m_cursorFile;
    AnnouncedObjects m_announcedFile;
    core::StatusWarnings& m_warnings;
    PublisherPeers m_peers;
    std::string m_clientId;
    core::Control& m_onBox;
    core::Control& m_stateLabel;

    core::JournalFollower m_follower{m_journal};
    std::deque<InFlight> m_inFlight; // from the cursor on, in journal order
    bool m_on = false;
    std::string m_prefix;
    std::string m_eventsTopic;
    bool m_discovery = false;
    LinkState m_state = LinkState::Off;
    bool m_refusalTold = false;
    // By object: its last event, whose state is still to publish (with the
    // supervision state of the moment it goes out).
    struct ObjectEvent {
        std::string address;
        std::string event;
    };
    std::map<std::string, ObjectEvent> m_objectEvents;
    struct PendingAck {
        std::string payload;
        std::optional<int> id; // published on the current connection
    };
    std::deque<PendingAck> m_acks; // until the broker confirms them
    std::string m_acksTopic;
    std::string m_queuePayload; // empty until the desk has told it
    bool m_queueSent = false;   // on the current connection
    // One queue at a time: a slow broker gets the newest once it has the last,
    // never a pile of stale copies.
    std::optional<int> m_queueInFlight;
    core::FollowerMark m_savedMark;
    bool m_markFailureTold = false;
    core::DeferredTask m_pumpLater;
    core::DeferredTask m_objectStatesLater;
    core::DeferredTask m_markSaveLater;
    // The signal handlers check this, so they are harmless after destruction.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace dravnik::mqtt

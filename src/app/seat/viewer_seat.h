#pragma once

#include "app/qt_interval_timer.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/event_decoder.h"
#include "core/event_table.h"
#include "core/journal.h"
#include "core/object_file.h"
#include "core/sounds.h"
#include "core/status_bar.h"
#include "core/status_warnings.h"
#include "mqtt/broker_settings.h"
#include "mqtt/mqtt_link.h"

#include <QJsonObject>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dravnik::app {

// A second seat: shows the events a desk publishes on <prefix>/events as the
// desk's own table shows them (texts, colours, sounds, status counts), with
// no servers, no ports, no journal of its own; an operator seat also asks
// the desk to take and acknowledge its alarms (the desk decides). It subscribes
// under a fixed client id with a persistent session, so the broker keeps
// what is published while the seat is away and hands it over when it is
// back. A repeat of an event already shown (the desk published again after
// a restart) is dropped. The desk's queue of waiting alarms marks their rows
// as at the desk and counts them.
// One waiting alarm of the desk's queue, as it last told it.
struct SeatAlarm {
    std::string line;   // the journal line (Windows-1251), the alarm's name in requests
    std::string object; // UTF-8, as the other texts
    std::string event;
    std::string since; // local ISO time
    int priority = 0;
    std::string heldBy; // empty: nobody
    std::string seat;   // where it is held
};

class ViewerSeat final {
public:
    // How many recent events are remembered to recognise a repeat.
    static constexpr std::size_t kRememberedEvents = 4096;
    // A request the desk has not answered in this time is told as refused: it
    // may have been lost while the desk was away from the broker.
    static constexpr int kAnswerSeconds = 10;
    static constexpr std::string_view kUnanswered = "Стіл не відповів на запит: перевірте зв'язок і спробуйте ще раз";

    // An operator seat (operatorSeat) also signs its operator in at the
    // desk and asks the desk to take, let go and acknowledge alarms.
    ViewerSeat(core::SoundPlayer& sounds, mqtt::MqttLink& link, mqtt::BrokerSettings broker, std::string clientId,
               bool operatorSeat = false);
    ViewerSeat(const ViewerSeat&) = delete;
    ViewerSeat& operator=(const ViewerSeat&) = delete;

    void start();
    // Once a second (the seat's own timer): the status bar's clock, and the requests left unanswered.
    void secondPassed();

    core::EventTable& table() { return m_table; }
    core::StatusBar& statusBar() { return m_status; }
    core::Signal<int>& rowFilled() { return m_decoder.rowFilled; }
    // "Dravnik | перегляд mqtt://host:port/prefix" ("місце оператора" at an operator seat)
    std::string caption() const;

    // One message from the broker; anything but a desk's event or queue is ignored.
    void received(const mqtt::MqttMessage& message);

    // How many alarms wait at the desk, as its queue last said.
    core::Signal<int> awaitingChanged;
    // The desk's queue in the order to handle it, as it last told it.
    const std::vector<SeatAlarm>& queue() const { return m_queue; }
    core::Signal<> queueChanged;
    // Who holds the waiting alarm of a row now (empty: nobody), as it changes.
    core::Signal<int, const std::string&> held;

    // An operator seat's requests; each is answered by the desk: signedIn
    // after a login, refused with the desk's text otherwise. A row without
    // a waiting alarm is std::invalid_argument at once.
    // done, when given, is called with the desk's answer to this sign-in: empty when in, else why not.
    void login(const std::string& name, const std::string& password,
               std::function<void(const std::string&)> done = {});
    void logout();
    void take(int row, bool release);
    void acknowledge(std::optional<int> row, int disposition, const std::string& comment);
    // The same for an alarm of the queue, named by its journal line; every
    // waiting alarm for no line.
    void takeAlarm(const std::string& line, bool release);
    void acknowledgeAlarm(std::optional<std::string> line, int disposition, const std::string& comment);
    // An object's card; for an alarm of the queue (by its line) its plan
    // too, with the steps done. Answered by cardReceived.
    void askCard(const std::string& object, const std::string& line = {});
    // A step of a waiting alarm's plan done; row is given back in stepDone
    // (0 when the alarm was named by its line alone), and the card follows.
    void tickStep(const std::string& line, int step, int row = 0);
    void tickStep(int row, int step) { tickStep(waitingLineOf(row), step, row); }
    core::Signal<const QJsonObject&> cardReceived; // {"object", "card", "plan" for an alarm}
    core::Signal<int, int, const std::string&> stepDone; // row, step, its text
    bool operatorSeat() const { return m_operatorSeat; }
    const std::string& operatorName() const { return m_operator; }
    const std::string& operatorRole() const { return m_role; } // "operator", "senior", "admin"
    // The desk's dispositions (UTF-8; number 1 first), as told at sign-in.
    const std::vector<std::string>& dispositions() const { return m_dispositions; }
    core::Signal<const std::string&> signedIn; // the operator's name; empty once signed out
    core::Signal<const std::string&> refused;

private:
    void stateChanged(mqtt::LinkState state);
    bool remember(int number, const std::string& line);
    void showEvent(const QJsonObject& event);
    void showQueue(const QJsonObject& queue);
    void markWaiting();
    void answered(const QJsonObject& reply);
    void ask(QJsonObject request);
    std::string waitingLineOf(int row) const;
    std::string ownTopic(std::string_view leaf) const; // this seat's topic under the desk's seats

    mqtt::MqttLink& m_link;
    mqtt::BrokerSettings m_broker;
    std::string m_clientId;
    core::ControlSet m_controls;
    core::EventTable m_table;
    core::StatusBar m_status;
    core::StatusWarnings m_warnings{m_status};
    // The decoder looks these up only for reports of its own; the seat is
    // told the time, address and day count of every event it shows.
    core::SystemClock m_clock;
    core::Journal m_noJournal;
    core::ObjectFile m_noObjects;
    core::EventDecoder m_decoder;
    std::set<std::pair<int, std::string>> m_shown;
    std::deque<std::pair<int, std::string>> m_shownOrder;
    std::deque<std::string> m_rowLines;    // the journal line of each row shown
    std::vector<SeatAlarm> m_queue;          // the desk's queue, as last published
    std::map<int, std::string> m_heldRows;   // as last told: row, holder
    bool m_operatorSeat = false;
    std::string m_operator; // signed in at this seat; empty: nobody
    std::string m_role;
    std::vector<std::string> m_dispositions;
    int m_lastRequest = 0;
    int m_loginRequest = 0;
    std::map<int, int> m_unanswered; // request id, seconds it has waited
    std::map<int, std::pair<int, int>> m_stepRequests; // request id: row, step
    std::function<void(const std::string&)> m_loginDone;
    bool m_loggingOut = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The status bar's clock, as at the desk, and the requests' time-out.
    QtIntervalTimer m_clockTimer{1000, [this] { secondPassed(); }};
};

} // namespace dravnik::app

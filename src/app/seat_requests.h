#pragma once

#include "app/shared_queue.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/operator_session.h"
#include "core/seat_sign_ins.h"
#include "mqtt/mqtt_link.h"

#include <QJsonObject>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace dravnik::app {

// What the desk does for a seat: acknowledging a waiting alarm (every one
// for an empty line) as the seat's operator; empty on success, else the
// operator's text.
using AcknowledgeAt = std::function<std::string(const core::OperatorSession::SignedIn& who,
                                                std::string_view journalLine, int disposition,
                                                const std::string& comment)>;

// The desk's side of the operator seats: every seat's request comes here
// over the broker, and the desk, the one authority over its alarms, carries
// it out (on record before it counts) and answers the seat; what changed
// reaches every seat through the queue. A seat's operator signs in with
// their password, checked here against the desk's operators: a seat never
// holds the hashes; who is signed in where is kept in Seats.txt, so a desk
// restart signs nobody out. A seat that goes (its will says "offline") lets its
// alarms go a while later (the settings say how long) unless it is back.
//
// Requests, on <prefix>/seats/<seat>/request, JSON with "id" (any number,
// given back in the answer) and "action": "login" (name, password),
// "logout", and, naming the seat's operator in "operator", "take" and
// "release" (line: the alarm's journal line), "ack" (line, disposition,
// comment; without a line every waiting alarm). The answer on <prefix>/seats/<seat>/reply: {"id", "ok",
// "error" when not ok, "operator" and "dispositions" (the desk's list) after a login, "held_by" when another
// holds the alarm}.
class SeatRequests final {
public:
    // How long a seat may be gone before its alarms go: "Edit_SeatGone" (seconds).
    SeatRequests(core::OperatorSession& operators, SharedQueue& queue, mqtt::MqttLink& link, const core::Clock& clock,
                 const core::Control& goneSeconds, std::function<std::string()> prefix, AcknowledgeAt acknowledge,
                 std::filesystem::path folder);

    // At start, once the operators are read: the seats signed in when the
    // desk stopped are signed in again, in the roles their operators have now.
    void start();

    void received(const mqtt::MqttMessage& message);
    // Once a second: seats gone long enough let their alarms go.
    void secondPassed();

    // The operator signed in at a seat, if any.
    std::optional<core::OperatorSession::SignedIn> operatorAt(const std::string& seat) const;

private:
    void request(const std::string& seat, const QJsonObject& request);
    void answer(const std::string& seat, const QJsonValue& id, const std::string& error, QJsonObject more = {});
    std::string act(const std::string& seat, const core::OperatorSession::SignedIn& who, const QJsonObject& request,
                    QJsonObject& more);
    // Seats.txt with this seat's sign-in changed; throws FileError, and then nothing changed.
    void keepSignIn(const std::string& seat, const std::optional<core::OperatorSession::SignedIn>& who);

    core::OperatorSession& m_operators;
    SharedQueue& m_queue;
    mqtt::MqttLink& m_link;
    const core::Clock& m_clock;
    const core::Control& m_goneSeconds;
    std::function<std::string()> m_prefix;
    AcknowledgeAt m_acknowledge;
    std::map<std::string, core::OperatorSession::SignedIn> m_signedIn; // by seat
    std::map<std::string, long long> m_goneSince;                      // by seat: calendar seconds
    std::filesystem::path m_signInsFile;
};

} // namespace dravnik::app

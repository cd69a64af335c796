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

// A seat named an alarm that was acknowledged meanwhile.
inline constexpr std::string_view kNoLongerWaits = "Ця тривога вже не чекає";

// What the desk does for a seat. Each returns empty on success, else the
// operator's text.
struct DeskForSeats {
    // Acknowledges a waiting alarm (every one for an empty line) as the seat's operator.
    std::function<std::string(const core::OperatorSession::SignedIn& who, std::string_view journalLine,
                              int disposition, const std::string& comment)>
        acknowledge;
    // A step of a waiting alarm's plan done by the seat's operator at `where`.
    std::function<std::string(const core::OperatorSession::SignedIn& who, std::string_view journalLine, int step,
                              const std::string& where)>
        tickStep;
    // Into `card`: "object" and its "card" (empty without one), and for a
    // waiting alarm's line its "plan": kind, steps, the steps done.
    std::function<std::string(const std::string& object, std::string_view journalLine, QJsonObject& card)> card;
};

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
// comment; without a line every waiting alarm), "card" (object, or line for
// the card and the alarm's plan) and "step" (line, step; answered as "card").
// The answer on <prefix>/seats/<seat>/reply: {"id", "ok", "error" when not
// ok, "operator", "role" and "dispositions" (the desk's list) after a login,
// "held_by" when another holds the alarm, "object", "card" and "plan" for a
// card}.
class SeatRequests final {
public:
    // How long a seat may be gone before its alarms go: "Edit_SeatGone" (seconds).
    SeatRequests(core::OperatorSession& operators, SharedQueue& queue, mqtt::MqttLink& link, const core::Clock& clock,
                 const core::Control& goneSeconds, std::function<std::string()> prefix, DeskForSeats desk,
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
    DeskForSeats m_desk;
    std::map<std::string, core::OperatorSession::SignedIn> m_signedIn; // by seat
    std::map<std::string, long long> m_goneSince;                      // by seat: calendar seconds
    std::filesystem::path m_signInsFile;
};

} // namespace dravnik::app

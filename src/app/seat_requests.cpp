#include "app/seat_requests.h"

#include "core/audit_log.h"
#include "core/cp1251.h"
#include "core/durable_file.h"
#include "core/watched_file.h"
#include "mqtt/topics.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dravnik::app {
namespace {

std::string text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toStdString();
}

std::string seatPlace(const std::string& seat) { return "місце " + seat; }

constexpr long long kDefaultGoneSeconds = 60;

} // namespace

SeatRequests::SeatRequests(core::OperatorSession& operators, SharedQueue& queue, mqtt::MqttLink& link,
                           const core::Clock& clock, const core::Control& goneSeconds,
                           std::function<std::string()> prefix, DeskForSeats desk, std::filesystem::path folder)
    : m_operators(operators), m_queue(queue), m_link(link), m_clock(clock), m_goneSeconds(goneSeconds),
      m_prefix(std::move(prefix)), m_desk(std::move(desk)),
      m_signInsFile(folder / core::kSeatSignInsFileName)
{
}

void SeatRequests::start()
{
    core::WatchedFile file(m_signInsFile);
    file.refresh();
    for (const auto& [seat, name] : core::readSeatSignIns(file.text())) {
        // A desk without operators goes by the name given; an operator removed meanwhile is signed in nowhere.
        if (!m_operators.operatorsDefined()) {
            m_signedIn[seat] = {name, core::Role::Operator};
        } else if (const core::OperatorAccount* account = m_operators.operators().find(name)) {
            m_signedIn[seat] = {account->name, account->role};
        }
    }
}

void SeatRequests::keepSignIn(const std::string& seat, const std::optional<core::OperatorSession::SignedIn>& who)
{
    core::SeatSignIns signIns;
    for (const auto& [signedSeat, signedIn] : m_signedIn) {
        signIns[signedSeat] = signedIn.name;
    }
    if (who) {
        signIns[seat] = who->name;
    } else {
        signIns.erase(seat);
    }
    core::replaceFileDurably(m_signInsFile, core::seatSignInsText(signIns));
    if (who) {
        m_signedIn[seat] = *who;
    } else {
        m_signedIn.erase(seat);
    }
}

std::optional<core::OperatorSession::SignedIn> SeatRequests::operatorAt(const std::string& seat) const
{
    const auto it = m_signedIn.find(seat);
    return it == m_signedIn.end() ? std::nullopt : std::optional(it->second);
}

void SeatRequests::received(const mqtt::MqttMessage& message)
{
    const auto seatAndLeaf = mqtt::seatOfTopic(m_prefix(), message.topic);
    if (!seatAndLeaf) {
        return;
    }
    const auto& [seat, leaf] = *seatAndLeaf;
    if (leaf == mqtt::kSeatStatus) {
        if (message.payload == mqtt::kOffline) {
            m_goneSince.try_emplace(seat, core::calendarSeconds(m_clock.now()));
        } else {
            m_goneSince.erase(seat);
        }
    } else if (leaf == mqtt::kSeatRequest) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(message.payload));
        if (document.isObject()) {
            request(seat, document.object());
        }
    }
}

void SeatRequests::secondPassed()
{
    const long long now = core::calendarSeconds(m_clock.now());
    const std::string& text = m_goneSeconds.text;
    const long long gone = text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos
                               ? kDefaultGoneSeconds
                               : std::stoll(text);
    for (auto it = m_goneSince.begin(); it != m_goneSince.end();) {
        if (now - it->second < gone) {
            ++it;
            continue;
        }
        if (const auto who = operatorAt(it->first)) {
            try {
                m_operators.recordAs(who->name, core::audit_action::kSignOut, seatPlace(it->first) + "; зв'язок втрачено");
            } catch (const core::FileError&) {
                // The seat is gone either way.
            }
        }
        m_queue.releaseSeat(it->first);
        try {
            keepSignIn(it->first, std::nullopt);
        } catch (const core::FileError&) {
            m_signedIn.erase(it->first); // gone here; a restart may sign the seat in again
        }
        it = m_goneSince.erase(it);
    }
}

void SeatRequests::request(const std::string& seat, const QJsonObject& request)
{
    const QJsonValue id = request.value(QStringLiteral("id"));
    const std::string action = text(request, "action");
    m_goneSince.erase(seat); // a seat that asks is there
    if (action == "login" && text(request, "name").empty()) {
        answer(seat, id, "Вкажіть ім'я оператора");
        return;
    }
    if (action == "login") {
        m_operators.verifyElsewhere(
            text(request, "name"), text(request, "password"), seatPlace(seat),
            [this, seat, id](std::optional<core::OperatorSession::SignedIn> who, const std::string& error) {
                if (!who) {
                    answer(seat, id, error);
                    return;
                }
                try {
                    keepSignIn(seat, who);
                } catch (const core::FileError& failure) {
                    answer(seat, id, failure.what());
                    return;
                }
                // The seat asks its operator what was done about an alarm from the desk's own list.
                QJsonArray dispositions;
                for (const std::string& text : m_operators.dispositions().texts()) {
                    dispositions.append(QString::fromStdString(text));
                }
                answer(seat, id, {},
                       {{QStringLiteral("operator"), QString::fromStdString(who->name)},
                        {QStringLiteral("role"), QString::fromUtf8(core::roleName(who->role).data())},
                        {QStringLiteral("dispositions"), dispositions}});
            });
        return;
    }
    const std::optional<core::OperatorSession::SignedIn> who = operatorAt(seat);
    const std::string named = text(request, "operator");
    if (!who || !core::sameOperatorName(who->name, named)) {
        // Nobody signed in here, or a request in someone else's name: refused, on record.
        const std::string error = !who ? "На цьому місці ніхто не ввійшов" : "Запит від імені іншого оператора";
        try {
            m_operators.recordAs(who ? who->name : std::string{}, core::audit_action::kRefused,
                                 seatPlace(seat) + "; " + action + "; " + named + "; " + error);
        } catch (const core::FileError&) {
            // Refused either way; the refusal itself could not be kept.
        }
        answer(seat, id, error);
        return;
    }
    QJsonObject more;
    std::string error;
    try {
        error = act(seat, *who, request, more);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    answer(seat, id, error, more);
}

std::string SeatRequests::act(const std::string& seat, const core::OperatorSession::SignedIn& who,
                              const QJsonObject& request, QJsonObject& more)
{
    const std::string action = text(request, "action");
    const std::string line = core::utf8ToCp1251(text(request, "line"));
    const std::string details = core::cp1251ToUtf8(line) + "; " + seatPlace(seat);
    if (action == "logout") {
        m_operators.recordAs(who.name, core::audit_action::kSignOut, seatPlace(seat));
        m_queue.releaseSeat(seat);
        keepSignIn(seat, std::nullopt);
        return {};
    }
    if (action == "take") {
        // Tried on a copy first: only a take that will stand goes on record, and before it counts.
        core::AlarmQueue trial = m_queue.queue();
        const core::AlarmHold hold{seat, who.name, m_clock.now()};
        std::string heldBy;
        switch (trial.take(line, hold, &heldBy)) {
        case core::AlarmQueue::Taking::Taken:
            m_operators.permitAs(who, core::OperatorAction::Acknowledge, core::audit_action::kTaken, details);
            m_queue.take(line, hold, nullptr);
            return {};
        case core::AlarmQueue::Taking::HeldByAnother:
            more.insert(QStringLiteral("held_by"), QString::fromStdString(heldBy));
            return "Тривогу вже взяв " + heldBy;
        case core::AlarmQueue::Taking::NotWaiting: return std::string(kNoLongerWaits);
        }
    }
    if (action == "release") {
        core::AlarmQueue trial = m_queue.queue();
        if (!trial.release(line, seat)) {
            return "Ця тривога не ваша";
        }
        m_operators.permitAs(who, core::OperatorAction::Acknowledge, core::audit_action::kReleased, details);
        m_queue.release(line, seat);
        return {};
    }
    if (action == "ack") {
        return m_desk.acknowledge(who, line, request.value(QStringLiteral("disposition")).toInt(0),
                                  text(request, "comment"));
    }
    if (action == "step" || action == "card") {
        more.insert(QStringLiteral("line"), request.value(QStringLiteral("line"))); // which alarm the card is for
    }
    if (action == "step") {
        const std::string error = m_desk.tickStep(who, line, request.value(QStringLiteral("step")).toInt(0),
                                                  seatPlace(seat));
        return error.empty() ? m_desk.card({}, line, more) : error;
    }
    if (action == "card") {
        return m_desk.card(text(request, "object"), line, more);
    }
    return "Невідомий запит: " + action;
}

void SeatRequests::answer(const std::string& seat, const QJsonValue& id, const std::string& error, QJsonObject more)
{
    more.insert(QStringLiteral("id"), id);
    more.insert(QStringLiteral("ok"), error.empty());
    if (!error.empty()) {
        more.insert(QStringLiteral("error"), QString::fromStdString(error));
    }
    // Not kept by the broker: a seat away when it is sent asks again.
    m_link.publish({mqtt::seatTopic(m_prefix(), seat, mqtt::kSeatReply),
                    QJsonDocument(more).toJson(QJsonDocument::Compact).toStdString(), false});
}

} // namespace dravnik::app

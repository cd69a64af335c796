#include "app/card_json.h"

#include <QJsonArray>

#include <string>
#include <vector>

namespace dravnik::app {
namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QJsonArray texts(const std::vector<std::string>& lines)
{
    QJsonArray array;
    for (const std::string& line : lines) {
        array.append(text(line));
    }
    return array;
}

QJsonObject names(const std::vector<std::pair<std::string, std::string>>& numbered)
{
    QJsonObject object;
    for (const auto& [number, name] : numbered) {
        object.insert(text(number), text(name));
    }
    return object;
}

} // namespace

QJsonObject cardJson(const core::ObjectCard& card)
{
    QJsonArray contacts;
    for (const core::CardContact& contact : card.contacts) {
        contacts.append(QJsonObject{{QStringLiteral("name"), text(contact.name)},
                                    {QStringLiteral("who"), text(contact.who)},
                                    {QStringLiteral("phones"), texts(contact.phones)},
                                    {QStringLiteral("codeWord"), text(contact.codeWord)}});
    }
    QJsonObject plans;
    for (std::size_t kind = 0; kind < core::kPlanKindCount; ++kind) {
        if (!card.plans[kind].empty()) {
            const std::string_view section = core::planSection(static_cast<core::PlanKind>(kind));
            plans.insert(text(std::string(section.substr(section.find(':') + 1))), texts(card.plans[kind]));
        }
    }
    return {{QStringLiteral("name"), text(card.name)},
            {QStringLiteral("address"), text(card.address)},
            {QStringLiteral("notes"), texts(card.notes)},
            {QStringLiteral("contacts"), contacts},
            {QStringLiteral("zones"), names(card.zones)},
            {QStringLiteral("users"), names(card.users)},
            {QStringLiteral("plans"), plans}};
}

QJsonObject alarmPlanJson(const core::AlarmPlan& plan, const std::vector<int>& done)
{
    QJsonArray doneSteps;
    for (const int step : done) {
        doneSteps.append(step);
    }
    return {{QStringLiteral("kind"), plan.kind ? QJsonValue(text(std::string(core::planKindText(*plan.kind))))
                                                : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("steps"), texts(plan.steps)},
            {QStringLiteral("done"), doneSteps},
            {QStringLiteral("event_name"), text(plan.eventName)}};
}

} // namespace dravnik::app

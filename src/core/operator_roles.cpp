#include "core/operator_roles.h"

#include <array>

namespace dravnik::core {
namespace {

struct ActionRule {
    OperatorAction action;
    Role role;
    std::string_view title;
};

// One table for every check, in the order of the enumeration.
constexpr std::array<ActionRule, 12> kRules{{
    {OperatorAction::Acknowledge, Role::Operator, "підтвердження тривог"},
    {OperatorAction::History, Role::Operator, "історія подій"},
    {OperatorAction::Poll, Role::Operator, "опитування об'єкта"},
    {OperatorAction::ClearTable, Role::Senior, "очищення таблиці"},
    {OperatorAction::Escape, Role::Senior, "очищення журналу в пам'яті (Escape)"},
    {OperatorAction::TableFiles, Role::Senior, "відкриття і збереження таблиць"},
    {OperatorAction::CommandGroup, Role::Senior, "команди об'єктам"},
    {OperatorAction::EditObjectData, Role::Senior, "зміна даних об'єктів"},
    {OperatorAction::Settings, Role::Admin, "зміна налаштувань"},
    {OperatorAction::Inputs, Role::Admin, "запуск і зупинка входів"},
    {OperatorAction::Operators, Role::Admin, "керування операторами"},
    {OperatorAction::Keys, Role::Admin, "ключі й паролі входів"},
}};

constexpr bool inOrderOfTheEnumeration()
{
    for (std::size_t i = 0; i < kRules.size(); ++i) {
        if (static_cast<std::size_t>(kRules[i].action) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inOrderOfTheEnumeration());

const ActionRule& ruleOf(OperatorAction action) { return kRules[static_cast<std::size_t>(action)]; }

} // namespace

Role requiredRole(OperatorAction action) { return ruleOf(action).role; }

bool mayDo(std::optional<Role> signedIn, OperatorAction action)
{
    return signedIn && *signedIn >= requiredRole(action);
}

std::string_view actionTitle(OperatorAction action) { return ruleOf(action).title; }

std::string refusalText(std::optional<Role> signedIn, OperatorAction action)
{
    std::string text = signedIn ? "Недостатньо прав: " : "Спершу увійдіть: ";
    text += actionTitle(action);
    text += " — потрібна роль «";
    text += roleTitle(requiredRole(action));
    text += "»";
    return text;
}

} // namespace dravnik::core

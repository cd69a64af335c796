#include "core/operator_roles.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(OperatorRights, EachRoleMayDoItsActionsAndThoseOfTheRolesBelow)
{
    using A = OperatorAction;
    // Who may: nobody signed in, operator, senior, admin.
    struct Row {
        OperatorAction action;
        bool nobody, operator_, senior, admin;
    };
    const Row table[] = {
        {A::Acknowledge, false, true, true, true},      {A::History, false, true, true, true},
        {A::Poll, false, true, true, true},             {A::ClearTable, false, false, true, true},
        {A::Escape, false, false, true, true},          {A::TableFiles, false, false, true, true},
        {A::CommandGroup, false, false, true, true},    {A::EditObjectData, false, false, true, true},
        {A::Settings, false, false, false, true},       {A::Inputs, false, false, false, true},
        {A::Operators, false, false, false, true},      {A::Keys, false, false, false, true},
    };
    for (const Row& row : table) {
        const std::string_view what = actionTitle(row.action);
        EXPECT_EQ(mayDo(std::nullopt, row.action), row.nobody) << what;
        EXPECT_EQ(mayDo(Role::Operator, row.action), row.operator_) << what;
        EXPECT_EQ(mayDo(Role::Senior, row.action), row.senior) << what;
        EXPECT_EQ(mayDo(Role::Admin, row.action), row.admin) << what;
    }
}

TEST(OperatorRights, ARefusalSaysWhatIsNeeded)
{
    EXPECT_EQ(refusalText(Role::Operator, OperatorAction::ClearTable),
              "Недостатньо прав: очищення таблиці — потрібна роль «старший оператор»");
    EXPECT_EQ(refusalText(Role::Senior, OperatorAction::Settings),
              "Недостатньо прав: зміна налаштувань — потрібна роль «адміністратор»");
    EXPECT_EQ(refusalText(std::nullopt, OperatorAction::Acknowledge),
              "Спершу увійдіть: підтвердження тривог — потрібна роль «оператор»");
}

#include "road_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;

namespace {

class CommandsTest : public dravnik::testing::RoadFixture, public ::testing::Test {
protected:
    CommandsTest() { showTestEvents(true); }

    // The reply bytes a TCP report of this account receives.
    std::string replyTo(const std::string& account)
    {
        std::string reply;
        road.tcpFrame("5010 18" + account + "E13001005\x14", [&](std::string_view bytes) { reply += hexBytes(bytes); });
        return reply;
    }
};

} // namespace

TEST_F(CommandsTest, EveryCommandSendsItsBytesEchoesItsCodeAndDisarms)
{
    struct Case {
        std::size_t command;
        const char* reply;
        const char* echo;
    };
    const Case cases[] = {
        {0, "07 00", "E6AA: Передано команду опитування"},
        {1, "07 A1", "E6AB: Передано постановку"},
        {2, "07 A2", "E6AC: Передано знямання"},
        {3, "07 A5", "E6AD: Передано про борг"},
        {4, "07 A6", "E6AE: Передано про розрахунок"},
        {5, "07 A3", "E6AF: Заблоковано постановку"},
        {6, "07 A4", "E6B0: Розблоковано постановку"},
        {7, "07 A7", "E6B1: Включено віртуальний вихід 1"},
        {8, "07 A8", "E6B2: Виключено віртуальний вихід 1"},
    };
    for (const Case& c : cases) {
        arm(c.command, "0012");
        EXPECT_EQ(replyTo("0012"), c.reply) << c.command;
        EXPECT_EQ(rows().back(), std::string("SRV 0012 ") + c.echo) << c.command;
        EXPECT_FALSE(armed(c.command)) << c.command;
        EXPECT_EQ(editText(c.command), "") << c.command;
    }
}

TEST_F(CommandsTest, AnAccountMatchesOnlyByteForByte)
{
    struct Case {
        const char* edit;
        bool checked;
        const char* account;
        const char* reply;
    };
    const Case cases[] = {
        {"0012", true, "0012", "07 A1"},
        {"12", true, "0012", "06"},   // only the poll pads its account
        {"00ab", true, "00AB", "06"}, // letters keep their case
        {"00AB", true, "00AB", "07 A1"},
        {"0012 ", true, "0012", "06"},
        {"", true, "0012", "06"},
        {"0012", false, "0012", "06"},
    };
    for (const Case& c : cases) {
        controls.setText(controls.at("Edit_Arm"), c.edit);
        controls.setChecked(controls.at("sCheckBox_Arm"), c.checked);
        EXPECT_EQ(replyTo(c.account), c.reply) << '"' << c.edit << "\" vs " << c.account;
    }
}

TEST_F(CommandsTest, SeveralCommandsForOneObjectGoOutOnePerReportInPrecedenceOrder)
{
    arm(1, "0012"); // arm
    arm(0, "0012"); // poll, armed later but first in precedence
    arm(5, "0034"); // block, another object

    EXPECT_EQ(replyTo("0034"), "07 A3");
    EXPECT_TRUE(armed(1));
    EXPECT_EQ(replyTo("0012"), "07 00");
    EXPECT_TRUE(armed(1));
    EXPECT_EQ(replyTo("0012"), "07 A1");
    EXPECT_EQ(replyTo("0012"), "06");
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "TCP 0034 E130: Тривога в зоні", "SRV 0034 E6AF: Заблоковано постановку",
                          "TCP 0012 E130: Тривога в зоні", "SRV 0012 E6AA: Передано команду опитування",
                          "TCP 0012 E130: Тривога в зоні", "SRV 0012 E6AB: Передано постановку",
                          "TCP 0012 E130: Тривога в зоні"}));
}

TEST_F(CommandsTest, OnlyTcpReportsDeliverCommands)
{
    arm(0, "0012");
    std::string replies;
    const receivers::ReplyWriter writer = [&](std::string_view bytes) { replies += hexBytes(bytes) + ';'; };

    road.serialFrame("5010 180012E13001005\x14", writer);
    road.datagram(dravnik::testing::kEventDatagram, writer);

    EXPECT_EQ(replies, "06;4F 4B;");
    EXPECT_TRUE(armed(0));
    EXPECT_EQ(editText(0), "0012");
}

TEST_F(CommandsTest, HiddenTestEventsHideTheEchoButTheCommandIsStillDelivered)
{
    showTestEvents(false);
    arm(0, "0012");
    EXPECT_EQ(replyTo("0012"), "07 00");
    EXPECT_EQ(rows(), std::vector<std::string>{"TCP 0012 E130: Тривога в зоні"});
    EXPECT_FALSE(armed(0));
}

TEST_F(CommandsTest, ArmingThePollPadsTheAccountAndTellsTheOperator)
{
    const std::pair<const char*, const char*> cases[] = {{"1", "0001"}, {"12", "0012"}, {"123", "0123"}, {"1234", "1234"}};
    for (const auto& [typed, padded] : cases) {
        dialogs.messages.clear();
        arm(0, typed);
        EXPECT_EQ(editText(0), padded);
        ASSERT_EQ(dialogs.messages.size(), 1U) << typed;
        EXPECT_EQ(dialogs.messages[0].text,
                  std::string("При виході на зв`язок по GPRS об`єкту: ") + padded + ", буде проведено його опитування");
        EXPECT_EQ(dialogs.messages[0].kind, core::MessageKind::Plain);
        controls.setChecked(controls.at("sCheckBox_Opros"), false);
    }
    EXPECT_EQ(dialogs.messages.size(), 1U) << "clearing the box shows nothing";

    dialogs.messages.clear();
    arm(0, "");
    EXPECT_FALSE(armed(0));
    EXPECT_TRUE(dialogs.messages.empty());
}

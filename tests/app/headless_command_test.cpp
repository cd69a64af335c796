#include "app/headless_command.h"

#include <gtest/gtest.h>

using namespace dravnik::app;

TEST(HeadlessCommand, ParsesEveryVerb)
{
    auto set = std::get<SetCommand>(parseHeadlessCommand("set AdvMaskEdit_IP_ADR.Text 127.0.0.1\r\n"));
    EXPECT_EQ(set.control, "AdvMaskEdit_IP_ADR");
    EXPECT_EQ(set.property, "Text");
    EXPECT_EQ(set.value, "127.0.0.1");

    auto text = std::get<SetCommand>(parseHeadlessCommand("set Edit_Opros.Text  two words "));
    EXPECT_EQ(text.value, " two words ");
    EXPECT_EQ(std::get<SetCommand>(parseHeadlessCommand("set Edit_Opros.Text")).value, "");

    EXPECT_EQ(std::get<ClickCommand>(parseHeadlessCommand("click ButtonConnect")).control, "ButtonConnect");
    EXPECT_EQ(std::get<KeyCommand>(parseHeadlessCommand("key Ctrl+T")).key, "Ctrl+T");
    EXPECT_FALSE(std::get<AnswerCommand>(parseHeadlessCommand("answer no")).yes);
    EXPECT_EQ(std::get<FileCommand>(parseHeadlessCommand("file /tmp/a b.dvk")).path, "/tmp/a b.dvk");
    EXPECT_EQ(std::get<FileCommand>(parseHeadlessCommand("file cancel")).path, std::nullopt);

    auto get = std::get<GetCommand>(parseHeadlessCommand("get StatusBar1.Panel0"));
    EXPECT_EQ(get.name, "StatusBar1.Panel0");
    EXPECT_EQ(get.control, "StatusBar1");
    EXPECT_EQ(get.property, "Panel0");
    EXPECT_EQ(std::get<GetCommand>(parseHeadlessCommand("get JournalLineCount")).property, "");

    EXPECT_EQ(std::get<AckCommand>(parseHeadlessCommand("ack 12")).row, 12);
    EXPECT_EQ(std::get<AckCommand>(parseHeadlessCommand("ack all")).row, std::nullopt);
    const AckCommand said = std::get<AckCommand>(parseHeadlessCommand("ack 3 2 Хибна, власник вдома"));
    EXPECT_EQ(said.row, 3);
    EXPECT_EQ(said.disposition, 2);
    EXPECT_EQ(said.comment, "Хибна, власник вдома");
    EXPECT_EQ(std::get<AckCommand>(parseHeadlessCommand("ack all 1")).disposition, 1);

    const LoginCommand login = std::get<LoginCommand>(parseHeadlessCommand("login \"Іван Петренко\" пароль з пропуском"));
    EXPECT_EQ(login.name, "Іван Петренко");
    EXPECT_EQ(login.password, "пароль з пропуском");
    EXPECT_EQ(std::get<LoginCommand>(parseHeadlessCommand("login Олена secret")).name, "Олена");
    EXPECT_TRUE(std::holds_alternative<LogoutCommand>(parseHeadlessCommand("logout")));
    // A mistyped command never repeats what followed its first word.
    EXPECT_EQ(std::get<CommandError>(parseHeadlessCommand("logn Олена secret")).text, "unknown command: logn");

    EXPECT_TRUE(std::holds_alternative<QuitCommand>(parseHeadlessCommand("quit")));
    EXPECT_TRUE(std::holds_alternative<BlankLine>(parseHeadlessCommand("  \r\n")));
}

TEST(HeadlessCommand, MalformedLinesAreErrors)
{
    for (const char* line : {"set", "set X 1", "set .Text a", "set X. a", "click", "click A B", "key", "answer maybe",
                             "file", "get", "get a b", "ack", "ack 1 x", "ack all -1", "ack x", "ack 1x", "ack 99999999999", "quit now", "launch", "login", "login Олена", "login \"Іван Петренко secret", "logout now",
                             "\xFF\xFE"}) {
        EXPECT_TRUE(std::holds_alternative<CommandError>(parseHeadlessCommand(line))) << line;
    }
}

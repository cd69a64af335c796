#include "core/report_line.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(ReportLine, AcceptanceRule)
{
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"5010 185555E13001003\x14", true},
        {"5010 185555E13001003$", true},
        {"1011           @    \x14", false}, // a receiver heartbeat
        {"5010 185555E13001003", false},     // 20 characters
        {"5010 185555E13001003\x14\x14", false},
        {"", false},
        {"5010 185555E13001003\x14" "5010 185555E13001003\x14", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isReport(c.text), c.accepted) << c.text;
    }
}

TEST(ReportLine, FieldsStandAtTheirPositions)
{
    const std::string line = "5010 18AB12R60102034$";
    EXPECT_EQ(account(line), "AB12");
    EXPECT_EQ(qualifier(line), 'R');
    EXPECT_EQ(eventKey(line), "R601");
    EXPECT_EQ(categoryDigit(line), '6');
    EXPECT_EQ(eventCode(line), "601");
    EXPECT_EQ(group(line), "02");
    EXPECT_EQ(zone(line), "034");
    EXPECT_TRUE(isRestore(line));
    EXPECT_FALSE(isRestore("5010 18AB12r60102034$"));
}

TEST(ReportLine, ReceiverHeartbeatsInTheirUsualWidths)
{
    struct Case {
        std::string frame;
        bool heartbeat;
    };
    const Case cases[] = {
        {"1011           @    \x14", true},
        {"101234          @    \x14", true}, // 1RRLLL
        {"1011 @\r", true},
        {"1011@\n", true},
        {"1011           @    ", false},     // no terminator
        {"1011      X    @    \x14", false},
        {"1011           @  x \x14", false},
        {"1           @    \x14", false},    // no receiver digits
        {"5011           @    \x14", false},
        {"1011           \x14", false},
        {"\x14", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isReceiverHeartbeat(c.frame), c.heartbeat) << c.frame;
    }
}

TEST(ReportLine, QualifierDigitsAreShownAsLetters)
{
    EXPECT_EQ(shownEventKey("5001 185555113001003$"), "E130");
    EXPECT_EQ(shownEventKey("5001 185555313001003$"), "R130");
    EXPECT_EQ(shownEventKey("5001 185555613001003$"), "P130");
    EXPECT_EQ(shownEventKey("5001 185555213001003$"), "2130");
    EXPECT_EQ(shownEventKey("5001 185555R13001003$"), "R130");
    EXPECT_TRUE(isRestore("5001 185555313001003$"));
    EXPECT_EQ(shownEventKey("5010"), "");
}

TEST(ReportLine, ShortTextsNeverReadPastTheirEnd)
{
    EXPECT_EQ(account("5010 18AB"), "AB");
    EXPECT_EQ(qualifier("5010"), '\0');
    EXPECT_EQ(zone("5010 18AB12R6010203"), "03");
    EXPECT_EQ(group(""), "");
}

TEST(ReportLine, TagsAndJournalPrefixes)
{
    EXPECT_EQ(tagText(PortTag::Tcp), "TCP");
    EXPECT_EQ(journalPrefix(PortTag::Tcp), " TCP: ");
    EXPECT_EQ(journalPrefix(PortTag::Com), " COM: ");
    EXPECT_EQ(journalPrefix(PortTag::Grf), " GRF: ");
    EXPECT_EQ(journalPrefix(PortTag::Tst), " TST: ");
    EXPECT_EQ(tagText(PortTag::Srv), "SRV");
    EXPECT_EQ(journalPrefix(PortTag::Srv), "");
    EXPECT_EQ(tagText(PortTag::Sia), "SIA");
    EXPECT_EQ(journalPrefix(PortTag::Sia), " SIA: ");
}

TEST(ReportLine, SystemLines)
{
    EXPECT_EQ(makeSystemLine("0012", 'E', "6AA"), "5010 180012E6AA00000$");
    EXPECT_EQ(makeSystemLine("1234", 'R', "350"), "5010 181234R35000000$");
    EXPECT_EQ(makeSystemLine("1234", 'R', "350").size(), kReportLength);
    const std::string line = makeReportLine("12AB", 'P', "130", "07", "123");
    EXPECT_EQ(line, "5010 1812ABP13007123$");
    EXPECT_TRUE(isReport(line));
    EXPECT_EQ(group(line), "07");
    EXPECT_EQ(zone(line), "123");
}

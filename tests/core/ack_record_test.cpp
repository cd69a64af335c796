#include "core/ack_record.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(AckRecord, ComposesTheFixedLayoutAndReadsItBack)
{
    const AckRecord record{{2026, 12, 12, 18, 30, 15}, "12.12.26 18:30:05 TCP: 5555->E130->01->003", 10};
    const std::string line = composeAckLine(record);
    EXPECT_EQ(line, "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 10");
    EXPECT_EQ(parseAckLine(line), record);
}

TEST(AckRecord, KeepsTheJournalLineByteForByte)
{
    // Blanks inside the report, a Windows-1251 letter and a line waiting a day and more.
    const std::string journalLine = "01.01.27 00:00:00 COM: 5 5 ->E\xC0" "30->0 ->  3";
    const AckRecord record{{2027, 1, 2, 0, 0, 1}, journalLine, 86401};
    const auto parsed = parseAckLine(composeAckLine(record));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->journalLine, journalLine);
    EXPECT_EQ(parsed->waitedSeconds, 86401);
}

TEST(AckRecord, RejectsMalformedLines)
{
    const char* const cases[] = {
        "",
        "12.12.26 18:30:15",
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003",    // no waiting time
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 ",   // empty waiting time
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 -1", // negative
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 +1",
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 1x",
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 010",
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 99999999999999999999",
        "12.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 10\r",
        "32.12.26 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 10", // no such day
        "29.02.27 18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 10", // not a leap year
        "12.12.26 24:00:00 12.12.26 18:30:05 TCP: 5555->E130->01->003 10",
        "12.12.26 18:30:15 12.12.26 18:3x:05 TCP: 5555->E130->01->003 10", // journal line's own time
        "12.12.26 18:30:15 5555->E130->01->003 10",
        "12.12.26 18:30:15  12.12.26 18:30:05 TCP: 5555->E130->01->003 10", // two blanks
        "12.12.26-18:30:15 12.12.26 18:30:05 TCP: 5555->E130->01->003 10",
    };
    for (const char* line : cases) {
        EXPECT_FALSE(parseAckLine(line)) << line;
    }
}

TEST(AckRecord, WhoAndWhatFollowAfterTabsAndOldLinesStillRead)
{
    const std::string journalLine = "12.12.26 18:30:05 TCP: 5555->E130->01->003";
    const std::string old = "12.12.26 18:30:15 " + journalLine + " 10";
    const AckRecord record{{2026, 12, 12, 18, 30, 15}, journalLine, 10, "Іван Петренко", 2, "сусіди: все гаразд"};
    const std::string line = composeAckLine(record);
    EXPECT_EQ(line, old + "\t\xB2\xE2\xE0\xED \xCF\xE5\xF2\xF0\xE5\xED\xEA\xEE\t2\t"
                          "\xF1\xF3\xF1\xB3\xE4\xE8: \xE2\xF1\xE5 \xE3\xE0\xF0\xE0\xE7\xE4");
    EXPECT_EQ(parseAckLine(line), record);
    EXPECT_EQ(composeAckLine(*parseAckLine(line)), line);

    // Nothing to add: the line a desk without operators writes, read as before.
    EXPECT_EQ(composeAckLine({{2026, 12, 12, 18, 30, 15}, journalLine, 10}), old);
    EXPECT_EQ(parseAckLine(old), (AckRecord{{2026, 12, 12, 18, 30, 15}, journalLine, 10}));

    // Each added field on its own: a comment without an operator, a disposition alone.
    for (const AckRecord& partial : {AckRecord{{2026, 12, 12, 18, 30, 15}, journalLine, 10, "", 0, "тест"},
                                     AckRecord{{2026, 12, 12, 18, 30, 15}, journalLine, 10, "", 5, ""}}) {
        EXPECT_EQ(parseAckLine(composeAckLine(partial)), partial) << composeAckLine(partial);
    }

    // A comment typed over several lines stays one line of the file.
    AckRecord typed = record;
    typed.comment = "перший\r\nдругий\tтретій";
    const std::string oneLine = composeAckLine(typed);
    EXPECT_EQ(oneLine.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(parseAckLine(oneLine)->comment, "перший  другий третій");

    // A report that brought a TAB into its journal line reads in either form.
    const AckRecord withTab{{2026, 12, 12, 18, 30, 15}, "12.12.26 18:30:05 TCP: 55\t5->E130->01->003", 10};
    EXPECT_EQ(parseAckLine(composeAckLine(withTab)), withTab);
    AckRecord withTabAndOperator = withTab;
    withTabAndOperator.operatorName = "Марія";
    EXPECT_EQ(parseAckLine(composeAckLine(withTabAndOperator)), withTabAndOperator);
    // Fields with control characters, or with the one byte Windows-1251 has no
    // character for, were never written as added fields: the TABs then belong
    // to the journal line, which keeps them byte for byte.
    for (const std::string& tabbed : {std::string("12.12.26 18:30:15 12.12.26 18:30:05 TCP: 55\t\t3\t\x0B->E130->01->003 10"),
                                      std::string("12.12.26 18:30:15 12.12.26 18:30:05 TCP: 55\t\t3\t\x98->E130->01->003 10")}) {
        ASSERT_TRUE(parseAckLine(tabbed)) << tabbed;
        EXPECT_EQ(composeAckLine(*parseAckLine(tabbed)), tabbed);
    }

    for (const std::string& bad : {old + "\t\t0\t", old + "\tIvan\t02\t", old + "\tIvan\t-1\t", old + "\tIvan\tx\t",
                                  old + "\tIvan\t2", old + "\t2\t", old + " \tIvan\t2\t"}) {
        EXPECT_FALSE(parseAckLine(bad)) << bad;
    }
}

TEST(WallClock, ReadsDateAndTimeAsWrittenAndCountsSecondsAcrossDays)
{
    EXPECT_EQ(parseDateTime("29.02.28 23:59:59"), (LocalDateTime{2028, 2, 29, 23, 59, 59}));
    EXPECT_FALSE(parseDateTime("29.02.28 23:59:5"));
    EXPECT_EQ(secondsBetween({2026, 12, 31, 23, 59, 50}, {2027, 1, 1, 0, 0, 5}), 15);
    EXPECT_EQ(secondsBetween({2028, 2, 28, 12, 0, 0}, {2028, 3, 1, 12, 0, 0}), 2 * 86400);
    EXPECT_EQ(secondsBetween({2026, 12, 12, 18, 30, 5}, {2026, 12, 12, 18, 30, 0}), -5);
}

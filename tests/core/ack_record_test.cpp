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

TEST(WallClock, ReadsDateAndTimeAsWrittenAndCountsSecondsAcrossDays)
{
    EXPECT_EQ(parseDateTime("29.02.28 23:59:59"), (LocalDateTime{2028, 2, 29, 23, 59, 59}));
    EXPECT_FALSE(parseDateTime("29.02.28 23:59:5"));
    EXPECT_EQ(secondsBetween({2026, 12, 31, 23, 59, 50}, {2027, 1, 1, 0, 0, 5}), 15);
    EXPECT_EQ(secondsBetween({2028, 2, 28, 12, 0, 0}, {2028, 3, 1, 12, 0, 0}), 2 * 86400);
    EXPECT_EQ(secondsBetween({2026, 12, 12, 18, 30, 5}, {2026, 12, 12, 18, 30, 0}), -5);
}

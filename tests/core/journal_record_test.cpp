#include "core/calendar_date.h"
#include "core/journal_record.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(CalendarDate, BothFormsAndOnlyRealDays)
{
    struct Case {
        const char* text;
        std::optional<CalendarDate> date;
    };
    const Case cases[] = {
        {"09.12.25", CalendarDate{2025, 12, 9}},
        {"2025-12-09", CalendarDate{2025, 12, 9}},
        {"29.02.24", CalendarDate{2024, 2, 29}},
        {"2000-02-29", CalendarDate{2000, 2, 29}},
        {"29.02.25", std::nullopt},
        {"1999-12-31", std::nullopt}, // the journal's years are 2000-2099
        {"20ab-12-09", std::nullopt},
        {"31.04.25", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"00.12.25", std::nullopt},
        {"9.12.25", std::nullopt},
        {"2025-12-9", std::nullopt},
        {"09/12/25", std::nullopt},
        {"09.12.2025", std::nullopt},
        {"0a.12.25", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCalendarDate(c.text), c.date) << c.text;
    }
    EXPECT_EQ(formatIsoDate({2025, 3, 5}), "2025-03-05");
}

TEST(JournalRecord, FieldsOfAJournalLine)
{
    const auto record = parseJournalLine("09.12.25 18:30:05 TCP: 5555->E130->01->003");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->when, (LocalDateTime{2025, 12, 9, 18, 30, 5}));
    EXPECT_EQ(record->tag, "TCP");
    EXPECT_EQ(record->account, "5555");
    EXPECT_EQ(record->key, "E130");
    EXPECT_EQ(record->group, "01");
    EXPECT_EQ(record->zone, "003");

    // Any three capital letters are a tag; the fields hold whatever the report held.
    const auto other = parseJournalLine("31.12.99 23:59:59 SIA: \xC0? -->1A?x->->-> \x14?");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->tag, "SIA");
    EXPECT_EQ(other->account, "\xC0? -");
    EXPECT_EQ(other->key, "1A?x");
    EXPECT_EQ(other->group, "->");
    EXPECT_EQ(other->zone, " \x14?");
}

TEST(JournalRecord, LinesThatAreNotJournalLines)
{
    const char* damaged[] = {
        "09.12.25 18:30:05 TCP: 5555->E130->01->00",   // 41 bytes
        "09.12.25 18:30:05 TCP: 5555->E130->01->0033", // 43 bytes
        "30.02.25 18:30:05 TCP: 5555->E130->01->003",  // no such day
        "09.12.25 24:00:00 TCP: 5555->E130->01->003",
        "09.12.25 18:60:05 TCP: 5555->E130->01->003",
        "09.12.25 18:30:5x TCP: 5555->E130->01->003",
        "09.12.25 18:30:05 tcp: 5555->E130->01->003",
        "09.12.25 18:30:05 TC1: 5555->E130->01->003",
        "09.12.25 18:30:05 TCP:5555->E130->01->0033",
        "09.12.25 18:30:05 TCP: 5555=>E130->01->003",
        "09.12.25 18:30:05 TCP: 5555->E130-->1->003",
        "09.12.25 18:30:05 TCP: 5555->E130->01-->03",
        "09.12.25-18:30:05 TCP: 5555->E130->01->003",
        "2025-12-09 18:30 TCP: 5555->E130->01->003",
        "",
    };
    for (const char* line : damaged) {
        EXPECT_FALSE(parseJournalLine(line)) << line;
    }
}

TEST(JournalRecord, TheBeginningOfALineAndNothingElseIsUnfinished)
{
    const std::string line = "09.12.25 18:30:05 TCP: 5555->E130->01->003";
    for (std::size_t length = 1; length < line.size(); ++length) {
        EXPECT_TRUE(isUnfinishedJournalLine(line.substr(0, length))) << line.substr(0, length);
    }
    EXPECT_TRUE(isUnfinishedJournalLine(std::string("09.12.25 18:30:05 SIA: \x01\x02\xff\x00", 27)));
    const char* others[] = {
        "",
        "09.12.25 18:30:05 TCP: 5555->E130->01->003", // whole
        "edited by hand",
        "09.12.25 18:30:05 tcp",
        "09-12",
        "09.12.25 18:30:05 TCP: 5555=>",
        " 09.12",
    };
    for (const char* text : others) {
        EXPECT_FALSE(isUnfinishedJournalLine(text)) << text;
    }
}

TEST(JournalRecord, LinesReadInTurnHaveEachDateChecked)
{
    JournalLineParser parser;
    const std::string rest = " 18:30:05 TCP: 5555->E130->01->003";
    EXPECT_FALSE(parser.parse(std::string(8, '\0') + rest)); // before any valid date
    ASSERT_TRUE(parser.parse("09.12.25" + rest));
    EXPECT_FALSE(parser.parse("30.02.25" + rest));
    EXPECT_FALSE(parser.parse("09.12.25 18:30:60 TCP: 5555->E130->01->003"));
    const auto again = parser.parse("09.12.25" + rest);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->when, (LocalDateTime{2025, 12, 9, 18, 30, 5}));
    const auto next = parser.parse("10.12.25 00:00:01 COM: 5555->E130->01->003");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->when, (LocalDateTime{2025, 12, 10, 0, 0, 1}));
}

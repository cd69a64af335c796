#include "core/report_tally.h"

#include "core/event_look.h"

#include <gtest/gtest.h>

namespace dravnik::core {
namespace {

TEST(DurationFigures, MedianNinetiethAndLongest)
{
    const struct {
        std::vector<long long> seconds;
        DurationFigures expected;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{7}, {1, 7, 7, 7}},
        {{30, 10}, {2, 10, 30, 30}},                       // the lower middle
        {{5, 1, 4, 2, 3}, {5, 3, 5, 5}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {10, 5, 9, 10}}, // 9 of 10 at most 9
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 500}, {11, 6, 10, 500}},
    };
    for (const auto& c : cases) {
        const DurationFigures got = durationFigures(c.seconds);
        EXPECT_EQ(got.count, c.expected.count);
        EXPECT_EQ(got.median, c.expected.median);
        EXPECT_EQ(got.p90, c.expected.p90);
        EXPECT_EQ(got.longest, c.expected.longest);
    }
}

TEST(FalseAlarmDisposition, TheWordInAnyCase)
{
    EXPECT_TRUE(isFalseAlarmDisposition("Хибна тривога"));
    EXPECT_TRUE(isFalseAlarmDisposition("тривога хибна (сусіди)"));
    EXPECT_TRUE(isFalseAlarmDisposition("ХИБНИЙ ВИКЛИК"));
    EXPECT_FALSE(isFalseAlarmDisposition("Тривога підтверджена, виїзд групи"));
    EXPECT_FALSE(isFalseAlarmDisposition(""));
}

HistoryEvent event(const std::string& when, const std::string& port, const std::string& object, const std::string& key)
{
    HistoryEvent e;
    e.when = *parseDateTime(when);
    e.port = port;
    e.object = object;
    e.look = lookOfEvent(key);
    return e;
}

TEST(ReportTally, CommunicationLossesLastToTheRestoreOrThePeriodsEnd)
{
    ReportTally tally(false);
    tally.add(event("01.11.26 09:00:00", "TST", "1001", "R350")); // a restore of a loss before the period
    tally.add(event("01.11.26 10:00:00", "TST", "1001", "E350"));
    tally.add(event("01.11.26 10:05:00", "TST", "1001", "E350")); // the same loss raised again
    tally.add(event("01.11.26 10:30:00", "TST", "1001", "R350"));
    tally.add(event("01.11.26 11:00:00", "TCP", "1002", "E350")); // a panel's own report, not the desk's
    tally.add(event("01.11.26 22:00:00", "TST", "1003", "E350"));
    const ReportFigures f = tally.finish(*parseDateTime("02.11.26 00:00:00"));

    ASSERT_EQ(f.losses.size(), 2u);
    EXPECT_EQ(f.losses[0].object, "1001");
    EXPECT_EQ(f.losses[0].seconds, 30 * 60);
    EXPECT_FALSE(f.losses[1].restored);
    EXPECT_EQ(f.losses[1].seconds, 2 * 3600);
    ASSERT_EQ(f.lossesByObject.size(), 2u);
    EXPECT_EQ(f.lossesByObject[0].object, "1003"); // the longest total first
    EXPECT_TRUE(f.lossesByObject[0].stillLost);
    EXPECT_FALSE(f.lossesByObject[1].stillLost);
    // Every loss waits for an operator, none was acknowledged; a restore never waits.
    EXPECT_EQ(f.waiting, 4);
    EXPECT_EQ(f.neverAcknowledged, 4);
}

TEST(ReportTally, MostAlarmsAreRankedWithTiesInTheObjectsOrder)
{
    ReportTally tally(false);
    for (const char* object : {"1003", "1002", "1001", "1002", "1004"}) {
        tally.add(event("01.11.26 10:00:00", "TCP", object, "E130"));
    }
    tally.add(event("01.11.26 10:01:00", "TCP", "1001", "R130")); // a restore is no alarm
    for (int i = 0; i < 12; ++i) {
        tally.add(event("01.11.26 11:00:00", "TCP", std::to_string(2000 + i), "E130"));
    }
    const ReportFigures f = tally.finish(*parseDateTime("02.11.26 00:00:00"));
    ASSERT_EQ(f.mostAlarms.size(), kTopObjects);
    EXPECT_EQ(f.mostAlarms[0].object, "1002");
    EXPECT_EQ(f.mostAlarms[0].alarms, 2);
    EXPECT_EQ(f.mostAlarms[1].object, "1001");
    EXPECT_EQ(f.mostAlarms[1].alarms, 1);
    EXPECT_EQ(f.mostAlarms[2].object, "1003");
    EXPECT_TRUE(f.mostFalseAlarms.empty());
    EXPECT_EQ(f.byHour[10][1], 6); // the restore at 10:01 too
    EXPECT_EQ(f.byCategory[1], 18);
    EXPECT_EQ(f.alarms, 17);
}

TEST(ReportTally, AnObjectsEventsAreKeptUpToTheListsLimitAndAllCounted)
{
    ReportTally tally(true);
    for (std::size_t i = 0; i <= kReportListLimit; ++i) {
        tally.add(event("01.11.26 10:00:00", "TCP", "1001", "E602"));
    }
    const ReportFigures f = tally.finish(*parseDateTime("02.11.26 00:00:00"));
    EXPECT_EQ(f.objectEvents.size(), kReportListLimit);
    EXPECT_EQ(f.objectEventCount, static_cast<long long>(kReportListLimit) + 1);
}

} // namespace
} // namespace dravnik::core

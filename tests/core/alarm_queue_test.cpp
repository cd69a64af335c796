#include "core/alarm_queue.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

namespace {

AwaitingAlarm waiting(int minute, const char* line)
{
    return {{2026, 12, 13, 3, minute, 0}, line};
}

const char* const kBurglary = "13.12.26 03:01:00 TCP: 1111->E130->01->003";
const char* const kTrouble = "13.12.26 03:02:00 TCP: 2222->E301->00->000";
const char* const kFire = "13.12.26 03:03:00 TCP: 3333->E110->01->001";
const char* const kLost = "13.12.26 03:00:00 TST: 4444->E350->00->000";
const char* const kNotClosed = "13.12.26 02:59:00 SCH: 5555->E454->00->000";

std::vector<std::string> lines(const AlarmQueue& queue)
{
    std::vector<std::string> result;
    for (const QueuedAlarm& queued : queue.ordered()) {
        result.push_back(queued.alarm.journalLine);
    }
    return result;
}

} // namespace

TEST(AlarmPriorities, FireAndPanicFirstThenBurglaryThenTroublesUnlessTheFileSaysOtherwise)
{
    const AlarmPriorities defaults;
    EXPECT_EQ(defaults.of(kFire), 1);
    EXPECT_EQ(defaults.of("13.12.26 03:03:00 SIA: 3333->E121->01->001"), 1); // duress
    EXPECT_EQ(defaults.of(kBurglary), 2);
    EXPECT_EQ(defaults.of(kTrouble), 3);
    EXPECT_EQ(defaults.of(kLost), 3);
    EXPECT_EQ(defaults.of(kNotClosed), 3);
    EXPECT_EQ(defaults.of("not a journal line"), AlarmPriorities::kOther);

    const PrioritiesReading reading =
        readAlarmPriorities("\xEF\xBB\xBF; наш порядок\r\nschedule = 1 ; магазини\r\nalarm=1\r\nfire=0\r\ngas=2\r\n\r\n");
    EXPECT_EQ(reading.priorities.of(kNotClosed), 1);
    EXPECT_EQ(reading.priorities.of(kBurglary), 1);
    EXPECT_EQ(reading.priorities.of(kFire), 1); // its line was refused
    EXPECT_EQ(reading.badLines, (std::vector<int>{4, 5}));
    EXPECT_EQ(readAlarmPriorities(writeAlarmPriorities(reading.priorities)).priorities, reading.priorities);
}

TEST(AlarmQueue, OrdersByPriorityThenAgeAndKeepsHoldsWithTheirAlarms)
{
    AlarmQueue queue;
    const AlarmPriorities priorities;
    queue.follow({waiting(0, kLost), waiting(1, kBurglary), waiting(2, kTrouble), waiting(3, kFire)}, priorities);
    EXPECT_EQ(lines(queue), (std::vector<std::string>{kFire, kBurglary, kLost, kTrouble}));

    const AlarmHold ivan{"seat-1", "Іван", {2026, 12, 13, 3, 4, 0}};
    const AlarmHold olena{"seat-2", "Олена", {2026, 12, 13, 3, 4, 1}};
    std::string heldBy;
    EXPECT_EQ(queue.take(kBurglary, ivan), AlarmQueue::Taking::Taken);
    EXPECT_EQ(queue.take(kBurglary, olena, &heldBy), AlarmQueue::Taking::HeldByAnother);
    EXPECT_EQ(heldBy, "Іван");
    EXPECT_EQ(queue.take(kBurglary, ivan), AlarmQueue::Taking::Taken); // asked again
    EXPECT_EQ(queue.take("13.12.26 03:09:00 TCP: 9999->E130->01->003", olena), AlarmQueue::Taking::NotWaiting);
    EXPECT_EQ(queue.take(kTrouble, olena), AlarmQueue::Taking::Taken);
    EXPECT_FALSE(queue.release(kBurglary, "seat-2")); // not hers to let go

    // The fire is acknowledged and a new alarm comes: the holds stay put.
    queue.follow({waiting(0, kLost), waiting(1, kBurglary), waiting(2, kTrouble), waiting(5, kNotClosed)}, priorities);
    EXPECT_EQ(queue.ordered()[0].hold, ivan);
    EXPECT_EQ(queue.ordered()[3].alarm.journalLine, kNotClosed);
    EXPECT_EQ(queue.ordered()[2].hold, olena);

    // Kept across a restart, and given back to the alarms that still wait.
    const std::string holds = queue.holdsText();
    AlarmQueue restarted;
    restarted.restoreHolds(holds + "broken line\r\nseat\tname\t31.02.26 01:00:00\tline\r\n");
    restarted.follow({waiting(1, kBurglary), waiting(2, kTrouble)}, priorities);
    EXPECT_EQ(restarted.ordered()[0].hold, ivan);
    EXPECT_EQ(restarted.ordered()[1].hold, olena);

    // A seat that goes lets go of everything it held.
    EXPECT_EQ(queue.releaseSeat("seat-2"), 1);
    EXPECT_TRUE(queue.release(kBurglary, "seat-1"));
    EXPECT_TRUE(queue.holdsText().empty());
}

TEST(AlarmQueue, AlarmsWithTheSameLineAreHeldOneEach)
{
    AlarmQueue queue;
    queue.follow({waiting(1, kBurglary), waiting(1, kBurglary)}, {});
    EXPECT_EQ(queue.take(kBurglary, {"a", "Іван", {}}), AlarmQueue::Taking::Taken);
    EXPECT_EQ(queue.take(kBurglary, {"b", "Олена", {}}), AlarmQueue::Taking::Taken);
    std::string heldBy;
    EXPECT_EQ(queue.take(kBurglary, {"c", "Петро", {}}, &heldBy), AlarmQueue::Taking::HeldByAnother);
    EXPECT_EQ(heldBy, "Іван");
}

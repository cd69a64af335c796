#include "core/clock.h"
#include "core/opening_schedule.h"
#include "core/schedule_rule.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

long long at(int year, int month, int day, int hour, int minute)
{
    return calendarSeconds({year, month, day, hour, minute, 0});
}

// A shop open 08:00-13:00 and 14:00-19:00 on working days, 10:00-15:00 on
// Saturday, closed on Sunday; 15 minutes' tolerance.
OpeningSchedule shop(bool openCheck = false)
{
    Lines lines = {{"*", "08:00-13:00,14:00-19:00"}, {"sat", "10:00-15:00"}, {"sun", ""}};
    if (openCheck) {
        lines.push_back({"open_check", "yes"});
    }
    return *readOpeningSchedule(lines).schedule;
}

struct Step {
    const char* what; // "open", "close" or "tick"
    long long when;
    std::vector<ScheduleEvent> expected;
};

void run(const OpeningSchedule& schedule, const std::set<CalendarDate>& holidays, ScheduleState& state,
         const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.what) + " at " + formatDate(fromCalendarSeconds(step.when)) + " " +
                     formatTime(fromCalendarSeconds(step.when)));
        const std::string what = step.what;
        const std::vector<ScheduleEvent> events = what == "tick"
                                                      ? scheduleTick(state, step.when, schedule, holidays)
                                                      : scheduleArming(state, what == "open", step.when, schedule, holidays);
        EXPECT_EQ(events, step.expected);
    }
}

} // namespace

TEST(OpeningSchedule, ReadsDaysWindowsAndSettings)
{
    const ScheduleReading reading = readOpeningSchedule({{"mon", "08:00-13:00, 14:00-19:00"},
                                                         {"*", "09:00-18:00"},
                                                         {"сб", ""},
                                                         {"tolerance", "30"},
                                                         {"open_check", "Yes"},
                                                         {"holiday", "10:00-12:00"},
                                                         {"tue", "19:00-08:00"},
                                                         {"wed", "8-13"},
                                                         {"tolerance", "-5"},
                                                         {"lunch", "13:00-14:00"}});
    ASSERT_TRUE(reading.schedule);
    const OpeningSchedule& schedule = *reading.schedule;
    EXPECT_EQ(schedule.week[0], (std::vector<OpenWindow>{{480, 780}, {840, 1140}}));
    EXPECT_EQ(schedule.week[1], (std::vector<OpenWindow>{{540, 1080}})); // its line was refused: as every other day
    EXPECT_EQ(schedule.week[4], (std::vector<OpenWindow>{{540, 1080}}));
    EXPECT_TRUE(schedule.week[5].empty());
    EXPECT_EQ(schedule.holiday, (std::vector<OpenWindow>{{600, 720}}));
    EXPECT_EQ(schedule.toleranceMinutes, 30);
    EXPECT_TRUE(schedule.openCheck);
    EXPECT_EQ(reading.problems.size(), 4U); // tue, wed, the second tolerance, lunch

    const HolidaysReading holidays = readHolidays("\xEF\xBB\xBF; свята\r\n01.01.27 ; Новий рік\r\n07.01.27\r\n31.02.27\r\n");
    EXPECT_EQ(holidays.dates, (std::set<CalendarDate>{{2027, 1, 1}, {2027, 1, 7}}));
    EXPECT_EQ(holidays.badLines, std::vector<int>{4});
}

TEST(ScheduleRule, AClosingLateAnOpeningAtNightAndTheirRestores)
{
    ScheduleState state;
    // Tuesday 15.12.2026.
    run(shop(), {}, state,
        {{"open", at(2026, 12, 15, 7, 50), {}}, // within the tolerance before 08:00
         {"tick", at(2026, 12, 15, 13, 14), {}},
         {"tick", at(2026, 12, 15, 13, 15), {{"E454", at(2026, 12, 15, 13, 15)}}}, // open over lunch
         {"tick", at(2026, 12, 15, 13, 30), {}},                                    // raised once
         {"tick", at(2026, 12, 15, 14, 30), {}},
         {"close", at(2026, 12, 15, 19, 5), {{"R454", at(2026, 12, 15, 19, 5)}}},
         {"tick", at(2026, 12, 15, 19, 30), {}},
         {"open", at(2026, 12, 16, 3, 0), {{"E451", at(2026, 12, 16, 3, 0)}}},
         {"close", at(2026, 12, 16, 3, 10), {}},
         {"open", at(2026, 12, 16, 9, 0), {}},
         {"close", at(2026, 12, 16, 19, 10), {}}});
}

TEST(ScheduleRule, ALateOpeningOnlyWhereTheCardAsksAndNothingOnAHoliday)
{
    ScheduleState state;
    state.arming = ScheduleState::Arming::Armed;
    state.since = at(2026, 12, 14, 19, 0);
    run(shop(true), {}, state,
        {{"tick", at(2026, 12, 15, 8, 14), {}},
         {"tick", at(2026, 12, 15, 8, 15), {{"E453", at(2026, 12, 15, 8, 15)}}},
         {"tick", at(2026, 12, 15, 9, 0), {}},
         {"open", at(2026, 12, 15, 9, 5), {{"R453", at(2026, 12, 15, 9, 5)}}}});

    ScheduleState quiet;
    quiet.arming = ScheduleState::Arming::Armed;
    run(shop(false), {}, quiet, {{"tick", at(2026, 12, 15, 9, 0), {}}});

    // 01.01.2027 is a Friday and a holiday: closed all day, an opening is out of schedule.
    ScheduleState holiday;
    holiday.arming = ScheduleState::Arming::Armed;
    const std::set<CalendarDate> holidays = {{2027, 1, 1}};
    run(shop(true), holidays, holiday,
        {{"tick", at(2027, 1, 1, 9, 0), {}}, {"open", at(2027, 1, 1, 10, 0), {{"E451", at(2027, 1, 1, 10, 0)}}}});
}

TEST(ScheduleRule, WindowsAcrossMidnightAConsoleDownAcrossADeadlineAndTheSpringChange)
{
    // A night shop: 22:00 to 06:00, written as two days' windows.
    const OpeningSchedule night = *readOpeningSchedule({{"*", "00:00-06:00,22:00-24:00"}}).schedule;
    ScheduleState state;
    run(night, {}, state,
        {{"open", at(2026, 12, 15, 21, 50), {}},
         {"tick", at(2026, 12, 16, 0, 5), {}}, // midnight is no end
         {"tick", at(2026, 12, 16, 6, 14), {}},
         {"tick", at(2026, 12, 16, 6, 15), {{"E454", at(2026, 12, 16, 6, 15)}}}});

    // A break shorter than the tolerance is no closing time.
    const OpeningSchedule shortBreak = *readOpeningSchedule({{"*", "08:00-13:00,13:10-19:00"}}).schedule;
    ScheduleState working;
    run(shortBreak, {}, working,
        {{"open", at(2026, 12, 15, 8, 0), {}},
         {"tick", at(2026, 12, 15, 13, 20), {}},
         {"tick", at(2026, 12, 15, 19, 15), {{"E454", at(2026, 12, 15, 19, 15)}}}});

    // Down from 18:00 to 08:00 the next day, the shop left open: raised once
    // at the first look, about the deadline that was missed, though the next
    // window has begun.
    ScheduleState down;
    down.arming = ScheduleState::Arming::Disarmed;
    down.since = at(2026, 12, 15, 8, 0);
    run(shop(), {}, down,
        {{"tick", at(2026, 12, 16, 8, 0), {{"E454", at(2026, 12, 15, 19, 15)}}},
         {"tick", at(2026, 12, 16, 8, 1), {}}});

    // Europe/Kyiv, 28.03.2027: 03:00 becomes 04:00; a deadline at 03:15 that
    // never shows on the clock is raised at the first second after it.
    const OpeningSchedule early = *readOpeningSchedule({{"*", "00:00-03:00"}}).schedule;
    ScheduleState spring;
    spring.arming = ScheduleState::Arming::Disarmed;
    spring.since = at(2027, 3, 28, 1, 0);
    run(early, {}, spring,
        {{"tick", at(2027, 3, 28, 2, 59), {}}, {"tick", at(2027, 3, 28, 4, 0), {{"E454", at(2027, 3, 28, 3, 15)}}}});
}

TEST(ScheduleRule, OnlyOpeningsAndClosingsArm)
{
    EXPECT_EQ(openingOrClosing("E401"), true);
    EXPECT_EQ(openingOrClosing("E441"), true);
    EXPECT_EQ(openingOrClosing("R407"), false);
    EXPECT_EQ(openingOrClosing("R442"), false);
    EXPECT_EQ(openingOrClosing("E411"), std::nullopt);
    EXPECT_EQ(openingOrClosing("P401"), std::nullopt);
    EXPECT_EQ(openingOrClosing("E130"), std::nullopt);
}

TEST(CalendarSeconds, RoundTripAndWeekdays)
{
    for (const LocalDateTime t : {LocalDateTime{2000, 2, 29, 23, 59, 59}, LocalDateTime{2026, 12, 13, 8, 0, 0},
                                  LocalDateTime{1969, 12, 31, 0, 0, 1}, LocalDateTime{2099, 12, 31, 12, 0, 0}}) {
        EXPECT_EQ(fromCalendarSeconds(calendarSeconds(t)), t);
    }
    EXPECT_EQ(weekdayOf({2026, 12, 13, 0, 0, 0}), 6); // a Sunday
    EXPECT_EQ(weekdayOf({2026, 12, 14, 0, 0, 0}), 0);
}

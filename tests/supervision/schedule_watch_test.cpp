#include "core/card_book.h"
#include "core/status_warnings.h"
#include "supervision/schedule_watch.h"
#include "support/core_stack.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik;
using namespace dravnik::testing;

namespace {

// Object 1234 may be open 08:00-20:00 every day, 10 minutes' tolerance.
constexpr std::string_view kCard = "[object]\nname=Аптека\n[schedule]\n*=08:00-20:00\ntolerance=10\n";

struct ScheduleDesk : CoreStack {
    ScheduleDesk()
    {
        std::filesystem::create_directory(dir / "Cards");
        dir.write("Cards/1234.ini", kCard);
        cards.secondPassed();
        clock.time = {2026, 12, 14, 7, 55, 0}; // a Monday
        controls.at("CB_OPEN_CLOSE").checked = false; // as desks often keep them
    }

    // A report of object 1234 journaled and passed on, as the report road does.
    void report(const char* key)
    {
        const std::string line = std::string("5010 181234") + key + "01003";
        journal.JournalAppend(" TCP: ", line);
        decoder.AddEvent(core::PortTag::Tcp, line);
        watch.reported({line});
    }

    void at(int hour, int minute, int second = 0)
    {
        clock.time.hour = hour;
        clock.time.minute = minute;
        clock.time.second = second;
        watch.secondPassed();
    }

    std::vector<std::string> scheduleLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : journal.lines()) {
            if (line.find(" SCH: ") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    std::unique_ptr<supervision::ScheduleWatch> restarted()
    {
        auto watch = std::make_unique<supervision::ScheduleWatch>(cards, journal, decoder, guard, warnings, clock,
                                                                  dir.path());
        watch->load();
        return watch;
    }

    core::StatusWarnings warnings{status};
    core::CardBook cards{warnings, dir / "Cards"};
    supervision::ScheduleWatch watch{cards, journal, decoder, guard, warnings, clock, dir.path()};
};

} // namespace

TEST(ScheduleWatch, ADayOfOpeningAndClosingGivesItsExceptionsAndRestoresAsSchLines)
{
    ScheduleDesk desk;
    desk.watch.load();
    desk.at(7, 55);
    desk.report("E401"); // opened 5 minutes early: within the tolerance
    desk.at(12, 0);
    desk.at(20, 9, 59);
    EXPECT_TRUE(desk.scheduleLines().empty());
    desk.at(20, 10, 0);
    desk.at(20, 10, 1);
    desk.at(21, 0);
    desk.report("R401"); // closed late
    desk.at(23, 30);
    desk.report("E401"); // opened at night
    desk.report("E401"); // the same state again says nothing new
    EXPECT_EQ(desk.scheduleLines(), (std::vector<std::string>{"14.12.26 20:10:00 SCH: 1234->E454->00->000",
                                                              "14.12.26 21:00:00 SCH: 1234->R454->00->000",
                                                              "14.12.26 23:30:00 SCH: 1234->E451->00->000"}));
    // Shown in the table though openings and closings are hidden there.
    EXPECT_EQ(desk.table.cell(desk.table.rowCount() - 2, 3), "E451: Знято з охорони поза розкладом");
    EXPECT_EQ(desk.table.cell(desk.table.rowCount() - 2, 1), "SCH");

    // Where the object stands outlives the console.
    EXPECT_EQ(desk.dir.read("Arming.txt"),
              "; об'єкт;стан;з;кінець вікна;E454;початок вікна;E453\r\n"
              "1234;disarmed;14.12.26 23:30:00;14.12.26 20:00:00;-;-;-\r\n");
    EXPECT_EQ(desk.restarted()->states(), desk.watch.states());
}

TEST(ScheduleWatch, AConsoleDownAcrossADeadlineRaisesItOnceWithTheDeadlinesTime)
{
    ScheduleDesk desk;
    desk.dir.write("Arming.txt", "1234;disarmed;14.12.26 08:02:00;-;-;-;-\r\n");
    desk.clock.time = {2026, 12, 15, 9, 0, 0}; // the next morning
    desk.watch.load();
    desk.at(9, 0, 0);
    desk.at(9, 0, 1);
    const std::vector<std::string> lines = desk.scheduleLines();
    ASSERT_EQ(lines, (std::vector<std::string>{"14.12.26 20:10:00 SCH: 1234->E454->00->000"}));
    EXPECT_EQ(desk.table.cell(desk.table.rowCount() - 2, 0), "14.12.26 20:10:00");

    // Restarted with the exception standing: it is not raised again.
    desk.restarted()->secondPassed();
    EXPECT_EQ(desk.scheduleLines().size(), 1U);
}

TEST(ScheduleWatch, AnExceptionTheJournalCannotTakeComesOnTheNextTick)
{
    ScheduleDesk desk;
    desk.watch.load();
    desk.report("E401");
    std::filesystem::rename(desk.dir / "events.txt", desk.dir / "away.txt");
    desk.at(20, 10);
    desk.at(20, 11);
    std::filesystem::rename(desk.dir / "away.txt", desk.dir / "events.txt");
    desk.at(20, 12);
    desk.at(20, 13);
    EXPECT_EQ(desk.scheduleLines(), (std::vector<std::string>{"14.12.26 20:10:00 SCH: 1234->E454->00->000"}));
}

TEST(ScheduleWatch, HolidaysCloseEveryObjectAndTheirFileIsReadWhileRunning)
{
    ScheduleDesk desk;
    desk.watch.load();
    desk.dir.write("Holidays.txt", "\xEF\xBB\xBF; свята\r\n14.12.26 ; не робочий день\r\n31.02.26\r\n");
    desk.at(7, 55);
    EXPECT_EQ(desk.status.panel(core::StatusWarnings::kPanel), "Holidays.txt: незрозумілі рядки 3");
    desk.report("E401");
    EXPECT_EQ(desk.scheduleLines(), (std::vector<std::string>{"14.12.26 07:55:00 SCH: 1234->E451->00->000"}));
}

TEST(ScheduleWatch, ObjectsWithoutAScheduleAreFollowedButNeverChecked)
{
    ScheduleDesk desk;
    std::filesystem::remove(desk.dir / "Cards/1234.ini");
    desk.cards.secondPassed();
    desk.watch.load();
    desk.at(23, 0);
    desk.report("E401");
    desk.at(23, 59);
    EXPECT_TRUE(desk.scheduleLines().empty());
    // The card comes with its schedule: the object is known to be open.
    desk.dir.write("Cards/1234.ini", kCard);
    desk.cards.secondPassed();
    desk.clock.time = {2026, 12, 15, 20, 10, 0};
    desk.watch.secondPassed();
    EXPECT_EQ(desk.scheduleLines(), (std::vector<std::string>{"15.12.26 20:10:00 SCH: 1234->E454->00->000"}));
}

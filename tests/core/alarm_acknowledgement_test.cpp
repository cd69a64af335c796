#include "core/alarm_acknowledgement.h"
#include "support/core_stack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace dravnik::core;
using dravnik::testing::CoreStack;

namespace {

const std::string kAlarm = "5010 185555E13001003\x14";   // category 1
const std::string kTrouble = "5010 185555E30101004\x14"; // category 3

// The core of the desk with acknowledgement wired in: reports are journaled,
// then shown, as the road does it.
struct AckStack : CoreStack {
    AckStack()
        : CoreStack("", [](ControlSet& set) { AlarmAcknowledgement::defineControls(set); })
    {
        decoder.eventShown.connect([this](const ShownEvent& event) { acks.eventShown(event); });
        acks.acknowledged.connect([this](int row, const AckRecord& record) { heard.push_back({row, record}); });
    }

    void report(const std::string& line, PortTag tag = PortTag::Tcp)
    {
        journal.JournalAppend(journalPrefix(tag), line);
        decoder.AddEvent(tag, line);
    }

    // The one-second tick, `seconds` times, the clock a second on each time.
    void tick(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            LocalDateTime& t = clock.time;
            if (++t.second == 60) {
                t.second = 0;
                ++t.minute; // tests stay within the hour
            }
            acks.second();
        }
    }

    struct Heard {
        int row;
        AckRecord record;
    };

    AckLog log{dir / "Acks.txt"};
    AlarmAcknowledgement acks{table, journal, log, clock, sounds, status, controls};
    std::vector<Heard> heard;
};

class AlarmAcknowledgementTest : public ::testing::Test, public AckStack {};

} // namespace

TEST_F(AlarmAcknowledgementTest, AlarmAndTroubleCallAgainUntilBothAreAcknowledgedAndEachIsOnRecord)
{
    report(kAlarm); // 18:30:05, row 1
    tick(2);
    report(kTrouble); // 18:30:07, row 2
    EXPECT_EQ(acks.awaitingCount(), 2);
    EXPECT_NE(table.awaiting(1), 0U);
    EXPECT_NE(table.awaiting(2), 0U);
    EXPECT_EQ(status.panel(StatusBar::kAwaitingPanel), "Чекають підтвердження: 2");
    EXPECT_TRUE(controls.at("BT_AckAll").enabled);

    // Every ten seconds after the last sound, the alarm's own while an alarm waits.
    sounds.played.clear();
    tick(9);
    EXPECT_TRUE(sounds.played.empty());
    tick(11);
    EXPECT_EQ(sounds.played, (std::vector<Sound>{Sound::AlarmWave, Sound::AlarmWave}));

    // 18:30:27: the alarm is acknowledged; the trouble calls with its own sound.
    ASSERT_TRUE(acks.acknowledgeRow(1));
    EXPECT_EQ(table.awaiting(1), 0U);
    EXPECT_EQ(status.panel(StatusBar::kAwaitingPanel), "Чекають підтвердження: 1");
    sounds.played.clear();
    tick(10);
    EXPECT_EQ(sounds.played, std::vector<Sound>{Sound::FaultWave});

    // 18:30:37: the trouble too; silence from now on.
    EXPECT_FALSE(acks.acknowledgeRow(1)); // acknowledged already
    ASSERT_TRUE(acks.acknowledgeRow(2));
    sounds.played.clear();
    tick(30);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(acks.awaitingCount(), 0);
    EXPECT_EQ(status.panel(StatusBar::kAwaitingPanel), "");
    EXPECT_FALSE(controls.at("BT_AckAll").enabled);

    EXPECT_EQ(dir.read("Acks.txt"), "09.12.25 18:30:27 09.12.25 18:30:05 TCP: 5555->E130->01->003 22\r\n"
                                    "09.12.25 18:30:37 09.12.25 18:30:07 TCP: 5555->E301->01->004 30\r\n");
    ASSERT_EQ(heard.size(), 2U);
    EXPECT_EQ(heard[0].row, 1);
    EXPECT_EQ(heard[1].row, 2);
    EXPECT_EQ(heard[1].record.waitedSeconds, 30);
}

TEST(AlarmAcknowledgement, OnlyShownAlarmsAndTroublesWait)
{
    const struct {
        const char* what;
        std::string line;
        PortTag tag;
        const char* uncheck; // a box the operator turned off, or nullptr
        bool waits;
    } cases[] = {
        {"alarm", kAlarm, PortTag::Tcp, nullptr, true},
        {"alarm as a qualifier digit", "5010 185555113001003\x14", PortTag::Com, nullptr, true},
        {"still present", "5010 185555P13001003\x14", PortTag::Grf, nullptr, true},
        {"supervision loss", makeSystemLine("1234", 'E', "350"), PortTag::Tst, nullptr, true},
        {"alarm restore", "5010 185555R13001003\x14", PortTag::Tcp, nullptr, false},
        {"restore as a qualifier digit", "5010 185555313001003\x14", PortTag::Tcp, nullptr, false},
        {"supervision restore", makeSystemLine("1234", 'R', "350"), PortTag::Tst, nullptr, false},
        {"supervisory", "5010 185555E20001003\x14", PortTag::Tcp, nullptr, false},
        {"opening", "5010 185555E40101005\x14", PortTag::Tcp, nullptr, false},
        {"alarms hidden", kAlarm, PortTag::Tcp, "CB_ALARMS", false},
        {"troubles hidden", kTrouble, PortTag::Tcp, "CB_TROUBLES", false},
        {"acknowledgement off", kAlarm, PortTag::Tcp, "CB_AlarmAck", false},
    };
    for (const auto& c : cases) {
        AckStack stack;
        if (c.uncheck != nullptr) {
            stack.controls.setChecked(stack.controls.at(c.uncheck), false);
        }
        stack.report(c.line, c.tag);
        EXPECT_EQ(stack.acks.awaitingCount(), c.waits ? 1 : 0) << c.what;
        EXPECT_EQ(stack.table.awaiting(1) != 0, c.waits) << c.what;
    }
}

TEST_F(AlarmAcknowledgementTest, TheRecordHoldsTheJournalLineAsJournaled)
{
    // The row shows E130 for the qualifier digit 1; the journal keeps the digit.
    report("5010 185555113001003\x14", PortTag::Com);
    report(makeSystemLine("1234", 'E', "350"), PortTag::Tst);
    // Reports of one turn are journaled together, then shown one by one,
    // here only after the clock has gone on.
    const std::string group[] = {kTrouble, kAlarm};
    journal.JournalAppendAll({{{" TCP: ", group[0]}, {" TCP: ", group[1]}}});
    tick(1);
    decoder.AddEvent(PortTag::Tcp, group[0]);
    decoder.AddEvent(PortTag::Tcp, group[1]);
    tick(2);
    EXPECT_EQ(acks.acknowledgeAll(), 4);
    EXPECT_EQ(dir.read("Acks.txt"), "09.12.25 18:30:08 09.12.25 18:30:05 COM: 5555->1130->01->003 3\r\n"
                                    "09.12.25 18:30:08 09.12.25 18:30:05 TST: 1234->E350->00->000 3\r\n"
                                    "09.12.25 18:30:08 09.12.25 18:30:05 TCP: 5555->E301->01->004 2\r\n"
                                    "09.12.25 18:30:08 09.12.25 18:30:05 TCP: 5555->E130->01->003 2\r\n");
}

TEST_F(AlarmAcknowledgementTest, AlarmsWhoseRowsLeftTheTableStayCountedUntilAllAreAcknowledged)
{
    report(kAlarm);
    report(kTrouble);
    report(kAlarm);
    // The oldest row dropped: the marks move up with their rows.
    table.deleteRow(1);
    EXPECT_EQ(acks.awaitingCount(), 3);
    ASSERT_TRUE(acks.acknowledgeRow(1)); // the trouble, now in row 1
    EXPECT_EQ(heard.back().record.journalLine, "09.12.25 18:30:05 TCP: 5555->E301->01->004");

    // Cleared as the clear button does: nothing is acknowledged by it.
    table.clearRowsFrom(1);
    table.setRowCount(2);
    EXPECT_EQ(acks.awaitingCount(), 2);
    EXPECT_FALSE(acks.acknowledgeRow(1));
    sounds.played.clear();
    tick(10);
    EXPECT_EQ(sounds.played, std::vector<Sound>{Sound::AlarmWave});

    heard.clear();
    EXPECT_EQ(acks.acknowledgeAll(), 2);
    ASSERT_EQ(heard.size(), 2U);
    EXPECT_EQ(heard[0].row, 0);
    EXPECT_EQ(heard[1].row, 0);
    EXPECT_EQ(acks.awaitingCount(), 0);
    EXPECT_EQ(acks.acknowledgeAll(), 0);
}

TEST_F(AlarmAcknowledgementTest, AnAcknowledgementThatCannotBeRecordedLeavesTheAlarmWaiting)
{
    report(kAlarm);
    std::filesystem::create_directory(dir / "Acks.txt");
    EXPECT_THROW(acks.acknowledgeRow(1), FileError);
    EXPECT_THROW(acks.acknowledgeAll(), FileError);
    EXPECT_EQ(acks.awaitingCount(), 1);
    EXPECT_NE(table.awaiting(1), 0U);
    EXPECT_TRUE(heard.empty());

    // Repaired: a hand-edited file without its last line break keeps its line.
    std::filesystem::remove(dir / "Acks.txt");
    dir.write("Acks.txt", "note");
    EXPECT_TRUE(acks.acknowledgeRow(1));
    EXPECT_EQ(dir.read("Acks.txt"), "note\r\n09.12.25 18:30:05 09.12.25 18:30:05 TCP: 5555->E130->01->003 0\r\n");
}

TEST_F(AlarmAcknowledgementTest, TheCallAgainFollowsThePeriodTheSoundsBoxAndTheClock)
{
    report(kAlarm);
    controls.setText(controls.at("Edit_AckRepeat"), "3");
    sounds.played.clear();
    tick(6);
    EXPECT_EQ(sounds.played.size(), 2U);

    controls.setChecked(controls.at("CB_Sounds"), false);
    tick(6);
    controls.setChecked(controls.at("CB_Sounds"), true);
    controls.setText(controls.at("Edit_AckRepeat"), "0"); // no calling again
    tick(6);
    EXPECT_EQ(sounds.played.size(), 2U);

    // A clock set back counts the period anew from then.
    controls.setText(controls.at("Edit_AckRepeat"), "5");
    clock.time.minute -= 1;
    tick(4);
    EXPECT_EQ(sounds.played.size(), 2U);
    tick(2);
    EXPECT_EQ(sounds.played.size(), 3U);
}

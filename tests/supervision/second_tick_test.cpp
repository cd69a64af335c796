#include "core/audit_log.h"
#include "supervision/second_tick.h"
#include "supervision_desk.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik::core;
using namespace dravnik::supervision;
using dravnik::testing::SupervisionDesk;

namespace {

class FakeTimer final : public IntervalTimer {
public:
    int period = 0;
    void setInterval(int milliseconds) override { period = milliseconds; }
    int interval() const override { return period; }
};

const std::string kCaption = "Dravnik | Дравнік (v:4.6).  Наш сайт: example.test";
const std::string kLine1 = "09.12.25 10:00:00 TCP: 5555->E130->01->003";
const std::string kLine2 = "09.12.25 11:00:00 COM: 1234->R401->02->007";
const std::string kJournal = kLine1 + "\r\n" + kLine2 + "\r\n";

class SecondTickTest : public ::testing::Test, public SupervisionDesk {
protected:
    // The tick object is created at start, which its first tick compares with.
    explicit SecondTickTest(const LocalDateTime& start = {2025, 12, 9, 11, 59, 58}) : SupervisionDesk(start, kJournal)
    {
        std::filesystem::create_directory(dir / "History");
    }

    void tickAt(int hour, int minute, int second, int day = 9)
    {
        clock.time = {2025, 12, day, hour, minute, second};
        tick.TimerSaveHistoryTimer();
    }

    bool historyExists(const char* name) const { return std::filesystem::exists(dir / "History" / name); }

    FakeTimer timer;
    HistoryAutosave autosave{journal, dir.path(), clock, status};
    int connections = 0;
    bool forwarding = false;
    int inputWatches = 0;
    SecondTick tick{clock,      controls, status, guard, timer, supervision, autosave, kCaption,
                    TickHooks{[this] { return connections; }, [this] { return forwarding; }, [this] { ++inputWatches; }}};
};

} // namespace

TEST_F(SecondTickTest, ShowsConnectionsCaptionAndClockAndKeepsTheSecondInterval)
{
    connections = 3;
    tickAt(11, 30, 5);

    EXPECT_EQ(status.panel(2), "З`єднань: 3");
    EXPECT_EQ(status.panel(1), "09.12.25   11:30:05");
    EXPECT_EQ(controls.at("MainForm").caption, kCaption);
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_EQ(supervision.SupervisionSecond(), 1);
}

TEST_F(SecondTickTest, HeldGuardSkipsThePassAndIsClearedByTheTick)
{
    dir.write("Objects.txt", ":1234Object name 000\r\n");
    supervision.LoadSupervisionList();
    ASSERT_TRUE(guard.tryAcquire());

    tickAt(11, 30, 5);
    EXPECT_FALSE(guard.held());
    EXPECT_EQ(supervision.SupervisionSecond(), 0);
    EXPECT_EQ(journal.JournalLineCount(), 2);

    tickAt(11, 30, 6);
    EXPECT_EQ(journal.JournalLineCount(), 3);
}

TEST_F(SecondTickTest, ErrorEndsTheTickSilentlyAndLaterTicksGoOn)
{
    dir.write("Objects.txt", ":1234Object name 000\r\n");
    supervision.LoadSupervisionList();
    std::filesystem::remove(dir / "events.txt");

    EXPECT_NO_THROW(tickAt(11, 30, 0));
    EXPECT_FALSE(guard.held());
    EXPECT_EQ(status.panel(1), "09.12.25   11:30:00"); // the steps before the failure ran
    EXPECT_EQ(supervision.SupervisionSecond(), 0);

    dir.write("events.txt", "");
    tickAt(11, 30, 1);
    EXPECT_EQ(journal.JournalLineCount(), 1);
    EXPECT_EQ(supervision.SupervisionSecond(), 1);
}

TEST_F(SecondTickTest, NoonMovesTheJournalIntoTheDaysHistory)
{
    tickAt(11, 59, 59);
    EXPECT_FALSE(historyExists("09.12.25.txt"));

    tickAt(12, 0, 0);

    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");
    EXPECT_EQ(dir.read("events.txt"), "");
    EXPECT_EQ(journal.JournalLineCount(), 0);
    EXPECT_TRUE(journal.lines().empty());
    EXPECT_EQ(status.panel(0), "Автозбереження в папці History");
}

TEST_F(SecondTickTest, NoonIsCaughtUpByTheFirstTickAfterAMissedSecond)
{
    tickAt(11, 59, 59);
    tickAt(12, 0, 1);
    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");
}

TEST_F(SecondTickTest, NoonRunsOncePerDateWhateverTheTicksDo)
{
    tickAt(12, 0, 0);
    ASSERT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");
    journal.JournalAppend(" TCP: ", "5010 185555E13001003\x14");

    tickAt(12, 0, 0); // a second tick in the same second
    tickAt(11, 0, 0); // the clock set back
    tickAt(12, 0, 0);

    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");
    EXPECT_EQ(journal.JournalLineCount(), 1);

    tickAt(11, 59, 59, 10);
    tickAt(12, 0, 0, 10);
    EXPECT_EQ(dir.read("History/10.12.25.txt"), "09.12.25 12:00:00 TCP: 5555->E130->01->003\r\n\r\n");
}

TEST_F(SecondTickTest, ASecondMoveOnOneDateAddsToTheDaysHistoryAndARepeatedOneAddsNothing)
{
    const std::string kAck = "09.12.25 10:00:09 " + kLine1 + " 9\r\n";
    dir.write("Acks.txt", kAck);
    tickAt(12, 0, 0);
    ASSERT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");
    journal.JournalAppend(" TCP: ", "5010 185555E13001003\x14");
    const std::string later = "09.12.25 12:00:00 TCP: 5555->E130->01->003\r\n";
    const std::string kLaterAck = "09.12.25 12:00:05 " + later.substr(0, later.size() - 2) + " 5\r\n";
    dir.write("Acks.txt", kLaterAck);

    // The console restarted (a schedule of its own) and the clock set back
    // over the same noon: the day's file keeps the first move's lines.
    HistoryAutosave restarted{journal, dir.path(), clock, status};
    restarted.AutosaveHistory();
    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n" + later + "\r\n");
    EXPECT_EQ(dir.read("History/09.12.25.acks.txt"), kAck + kLaterAck);
    EXPECT_EQ(dir.read("events.txt"), "");

    // A move cut short after its history was written (the journal not yet
    // emptied) and done again adds nothing twice.
    journal.JournalAppend(" TCP: ", "5010 185555E13001003\x14");
    dir.write("History/09.12.25.txt", dir.read("History/09.12.25.txt") + later + "\r\n");
    restarted.AutosaveHistory();
    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n" + later + "\r\n" + later + "\r\n");
    EXPECT_EQ(dir.read("events.txt"), "");
}

TEST_F(SecondTickTest, BusyRetransmitterDefersNoonUntilItIsIdleTheSameDay)
{
    forwarding = true;
    tickAt(12, 0, 0);
    tickAt(12, 0, 1);
    EXPECT_FALSE(historyExists("09.12.25.txt"));

    forwarding = false;
    tickAt(12, 0, 2);
    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");
    EXPECT_EQ(journal.JournalLineCount(), 0);
}

TEST_F(SecondTickTest, NoonDeferredPastMidnightWaitsForTheNextNoon)
{
    forwarding = true;
    tickAt(12, 0, 0);
    tickAt(23, 59, 59);
    forwarding = false;
    tickAt(0, 0, 0, 10);
    tickAt(11, 59, 59, 10);
    EXPECT_FALSE(historyExists("09.12.25.txt"));
    EXPECT_FALSE(historyExists("10.12.25.txt"));
    EXPECT_EQ(dir.read("events.txt"), kJournal);

    tickAt(12, 0, 0, 10);
    EXPECT_EQ(dir.read("History/10.12.25.txt"), kJournal + "\r\n");
}

TEST_F(SecondTickTest, MissingHistoryFolderLeavesTheJournalForTheNextNoon)
{
    std::filesystem::remove(dir / "History");

    tickAt(12, 0, 0);
    std::filesystem::create_directory(dir / "History");
    tickAt(12, 0, 1);

    EXPECT_FALSE(historyExists("09.12.25.txt"));
    EXPECT_EQ(dir.read("events.txt"), kJournal);
    EXPECT_EQ(journal.JournalLineCount(), 2);
    EXPECT_EQ(status.panel(0), "");

    tickAt(11, 59, 59, 10);
    tickAt(12, 0, 0, 10);
    EXPECT_EQ(dir.read("History/10.12.25.txt"), kJournal + "\r\n");
}

TEST_F(SecondTickTest, MissingJournalAtNoonChangesNothing)
{
    std::filesystem::remove(dir / "events.txt");

    tickAt(12, 0, 0);

    EXPECT_FALSE(historyExists("09.12.25.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "events.txt"));
    EXPECT_EQ(status.panel(0), "");
}

TEST_F(SecondTickTest, EmptyJournalNeverReplacesAHistoryAlreadyWritten)
{
    dir.write("events.txt", "");
    dir.write("History/09.12.25.txt", kJournal + "\r\n");
    journal.load();

    tickAt(12, 0, 0);

    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");
}

TEST_F(SecondTickTest, NoonMovesTheDaysAcknowledgementsAndLinksBesideItsJournalAndNeverWritesOverThem)
{
    const std::string ack1 = "09.12.25 10:00:09 " + kLine1 + " 9\r\n";
    const std::string ack2 = "09.12.25 11:01:00 " + kLine2 + " 60";
    dir.write("Acks.txt", ack1 + ack2); // its last line break lost by a hand edit
    dir.write("History/09.12.25.acks.txt", "08.12.25 23:00:00 earlier 1\r\n");
    const std::string links = kLine1 + " https://example.org/1.jpg\r\n";
    dir.write("Links.txt", links);

    tickAt(12, 0, 0);
    EXPECT_EQ(dir.read("History/09.12.25.acks.txt"), "08.12.25 23:00:00 earlier 1\r\n" + ack1 + ack2 + "\r\n");
    EXPECT_EQ(dir.read("Acks.txt"), "");
    EXPECT_EQ(dir.read("History/09.12.25.links.txt"), links);
    EXPECT_EQ(dir.read("Links.txt"), "");
    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n");

    // A day without acknowledgements leaves no file for them.
    tickAt(11, 59, 59, 10);
    tickAt(12, 0, 0, 10);
    EXPECT_FALSE(historyExists("10.12.25.acks.txt"));
}

TEST_F(SecondTickTest, NoonMovesTheDaysActionLogAndItsChainGoesOn)
{
    AuditLog log(dir.path());
    log.append({{{2025, 12, 9, 10, 0, 9}, "Іван", "Підтвердження", kLine1}});
    const std::string earlier = dir.read("Audit.txt");
    // What a run before a restart moved there today stays first.
    dir.write("History/09.12.25.audit.txt", earlier);
    dir.write("Audit.txt", "");
    log.append({{{2025, 12, 9, 11, 1, 0}, "Іван", "Підтвердження", kLine2}});
    const std::string today = dir.read("Audit.txt");

    tickAt(12, 0, 0);
    EXPECT_EQ(dir.read("History/09.12.25.audit.txt"), earlier + today);
    EXPECT_EQ(dir.read("Audit.txt"), "");

    log.append({{{2025, 12, 9, 12, 0, 1}, "Іван", "Вихід", ""}});
    const AuditCheck check = verifyAuditLog(dir.path());
    EXPECT_TRUE(check.intact) << check.firstBroken;
    EXPECT_EQ(check.linesChecked, 3);
}

TEST_F(SecondTickTest, AcknowledgementsThatCannotBeMovedStayForTheNextNoon)
{
    const std::string acks = "09.12.25 10:00:09 " + kLine1 + " 9\r\n";
    dir.write("Acks.txt", acks);
    std::filesystem::create_directory(dir / "History" / "09.12.25.acks.txt"); // in the way

    tickAt(12, 0, 0);
    EXPECT_EQ(dir.read("Acks.txt"), acks);
    EXPECT_EQ(dir.read("History/09.12.25.txt"), kJournal + "\r\n"); // the journal's move stands
    EXPECT_EQ(status.panel(0), "");

    tickAt(11, 59, 59, 10);
    tickAt(12, 0, 0, 10);
    EXPECT_EQ(dir.read("History/10.12.25.acks.txt"), acks);
    EXPECT_EQ(dir.read("Acks.txt"), "");
}

namespace {

class TickStartedAfterNoon : public SecondTickTest {
protected:
    TickStartedAfterNoon() : SecondTickTest({2025, 12, 9, 12, 0, 0}) {}
};

} // namespace

TEST_F(TickStartedAfterNoon, FirstTickComparesWithTheStartAndDoesNotSave)
{
    tickAt(12, 0, 1);
    EXPECT_FALSE(historyExists("09.12.25.txt"));
    EXPECT_EQ(dir.read("events.txt"), kJournal);
}

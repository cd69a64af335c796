#include "core/awaiting_keeper.h"
#include "core/decoder_controls.h"
#include "core/text_lines.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace dravnik::core;
using dravnik::testing::FakeClock;
using dravnik::testing::RecordingSounds;
using dravnik::testing::TempDir;

namespace {

const std::string kAlarm = "5010 185555E13001003\x14";   // category 1
const std::string kTrouble = "5010 181234E30101004\x14"; // category 3
const std::string kRestore = "5010 185555R13001003\x14";

// One run of the console over a data folder: what the desk wires together
// for waiting alarms. Deferred tasks run only when the test says so, as a
// crash may come before them.
struct ConsoleRun {
    explicit ConsoleRun(const std::filesystem::path& folder, const LocalDateTime& now,
                 const std::function<void(ControlSet&)>& settings = {})
        : folder(folder), controls(makeControls(settings))
    {
        clock.time = now;
        journal.load();
        decoder.eventShown.connect([this](const ShownEvent& event) { alarms.eventShown(event); });
        keeper.restore();
        deferred.clear(); // a restart rewrites the snapshot at once
    }

    static ControlSet makeControls(const std::function<void(ControlSet&)>& settings)
    {
        ControlSet set;
        defineDecoderControls(set);
        AlarmAcknowledgement::defineControls(set);
        if (settings) {
            settings(set);
        }
        return set;
    }

    void report(const std::string& line)
    {
        journal.JournalAppend(journalPrefix(PortTag::Tcp), line);
        decoder.AddEvent(PortTag::Tcp, line);
    }

    void runDeferred()
    {
        auto tasks = std::move(deferred);
        for (auto& task : tasks) {
            task();
        }
    }

    std::vector<std::string> waitingLines() const
    {
        std::vector<std::string> lines;
        for (const AwaitingAlarm& alarm : alarms.waiting()) {
            lines.push_back(alarm.journalLine);
        }
        return lines;
    }

    std::filesystem::path folder;
    FakeClock clock;
    ControlSet controls;
    EventTable table;
    Journal journal{folder / "events.txt", clock};
    ObjectFile objects{folder / "Objects.txt"};
    RecordingSounds sounds;
    StatusBar status;
    StatusWarnings warnings{status};
    EventDecoder decoder{table, objects, journal, clock, sounds, status, controls};
    AckLog acks{folder / "Acks.txt"};
    AlarmAcknowledgement alarms{table, journal, acks, clock, sounds, status, controls};
    std::vector<std::function<void()>> deferred;
    AwaitingKeeper keeper{alarms,   decoder, journal, acks, AwaitingFile(folder / "Awaiting.txt"), warnings,
                          [this](int, std::function<void()> task) { deferred.push_back(std::move(task)); }};
};

class AwaitingKeeperTest : public ::testing::Test {
protected:
    AwaitingKeeperTest() { dir.write("events.txt", ""); }

    std::unique_ptr<ConsoleRun> start(const std::function<void(ControlSet&)>& settings = {})
    {
        return std::make_unique<ConsoleRun>(dir.path(), now, settings);
    }

    std::vector<std::string> journal() const { return splitLines(dir.read("events.txt")); }

    TempDir dir;
    LocalDateTime now{2025, 12, 9, 18, 30, 5};
};

} // namespace

TEST_F(AwaitingKeeperTest, WhatWaitedComesBackOnItsRowsWithItsOwnTimesFromTheSnapshotAndTheJournal)
{
    auto run = start();
    run->report(kAlarm);
    run->runDeferred(); // the snapshot holds the alarm
    run->clock.time.second = 20;
    run->report(kTrouble);
    run->report(kRestore);
    run.reset(); // a crash before the snapshot learned of the trouble

    now.minute = 45;
    run = start();
    const std::vector<std::string> lines = journal();
    EXPECT_EQ(run->waitingLines(), (std::vector<std::string>{lines[0], lines[1]}));
    EXPECT_EQ(run->alarms.awaitingCount(), 2);
    EXPECT_EQ(run->table.rowCount(), 4); // the header, two rows and the empty one
    EXPECT_EQ(run->table.cell(1, 0), "09.12.25 18:30:05");
    EXPECT_EQ(run->table.cell(2, 0), "09.12.25 18:30:20");
    EXPECT_EQ(run->table.cell(2, 2), "1234");
    EXPECT_NE(run->table.awaiting(1), 0U);
    EXPECT_NE(run->table.awaiting(2), 0U);
    // Restored quietly, then one call for all of them.
    EXPECT_EQ(run->sounds.played, std::vector<Sound>{Sound::AlarmWave});
    EXPECT_EQ(run->status.panel(StatusBar::kAwaitingPanel), "Чекають підтвердження: 2");

    // The acknowledgement counts the whole wait and is never undone by a restart.
    EXPECT_EQ(run->alarms.acknowledgeAll(), 2);
    const std::vector<std::string> acks = splitLines(dir.read("Acks.txt"));
    ASSERT_EQ(acks.size(), 2U);
    EXPECT_EQ(acks[0], "09.12.25 18:45:05 " + lines[0] + " 900");
    EXPECT_EQ(acks[1], "09.12.25 18:45:05 " + lines[1] + " 885");
    run.reset();
    run = start();
    EXPECT_EQ(run->alarms.awaitingCount(), 0);
}

TEST_F(AwaitingKeeperTest, JournalLinesAlreadyAcknowledgedOrNeverWaitingStayOut)
{
    // A journal from before waiting alarms were kept: Acks.txt says which were settled.
    dir.write("events.txt", "09.12.25 18:00:00 TCP: 5555->E130->01->003\r\n"
                            "09.12.25 18:01:00 TCP: 5555->E130->01->003\r\n"
                            "09.12.25 18:02:00 TCP: 5555->R130->01->003\r\n"
                            "09.12.25 18:03:00 TCP: 5555->E602->00->000\r\n"
                            "09.12.25 18:04:00 TCP: 1234->E301->00->004\r\n");
    dir.write("Acks.txt", "09.12.25 18:00:30 09.12.25 18:00:00 TCP: 5555->E130->01->003 30\r\n");
    auto run = start([](ControlSet& set) { set.setChecked(set.at("CB_TROUBLES"), false); });
    // The trouble is hidden from the table now: it is not shown, so it never waited.
    EXPECT_EQ(run->waitingLines(), std::vector<std::string>{"09.12.25 18:01:00 TCP: 5555->E130->01->003"});
}

TEST_F(AwaitingKeeperTest, NeitherTheNoonMoveNorEscapeLosesOrRepeatsAnAlarm)
{
    auto run = start();
    run->report(kAlarm);
    // Noon: the journal is moved away before the snapshot was due.
    run->journal.reloadFromFile();
    run->journal.emptyAfterHistory();
    run->clock.time.second = 30;
    run->report(kTrouble);
    run->journal.clearList(); // the operator's Escape
    run->runDeferred();
    run->clock.time.second = 40;
    run->report(kAlarm);
    run.reset();

    run = start();
    EXPECT_EQ(run->waitingLines(), (std::vector<std::string>{"09.12.25 18:30:05 TCP: 5555->E130->01->003",
                                                             "09.12.25 18:30:30 TCP: 1234->E301->01->004",
                                                             "09.12.25 18:30:40 TCP: 5555->E130->01->003"}));
}

TEST_F(AwaitingKeeperTest, AnAlarmHiddenNowStillWaitsAndADamagedSnapshotFallsBackOnTheJournal)
{
    auto run = start();
    run->report(kAlarm);
    run->runDeferred();
    run.reset();
    run = start([](ControlSet& set) { set.setChecked(set.at("CB_ALARMS"), false); });
    EXPECT_EQ(run->alarms.awaitingCount(), 1);
    EXPECT_EQ(run->table.rowCount(), 2); // no row for it, and still counted
    run.reset();

    dir.write("Awaiting.txt", "not a number\r\n");
    run = start();
    EXPECT_EQ(run->alarms.awaitingCount(), 1);
    EXPECT_NE(run->status.panel(StatusWarnings::kPanel).find("Awaiting.txt"), std::string::npos);
}

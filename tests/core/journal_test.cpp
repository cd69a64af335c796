#include "core/journal.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace dravnik::core;
using dravnik::testing::FakeClock;
using dravnik::testing::TempDir;

namespace {

const std::string kReport = "5010 185555E13001003\x14";

class JournalTest : public ::testing::Test {
protected:
    TempDir dir;
    FakeClock clock;
    Journal journal{dir / "events.txt", clock};
};

} // namespace

TEST(JournalLine, IsFortyTwoCharactersInTheFixedLayout)
{
    const std::string line = composeJournalLine({2025, 12, 9, 18, 30, 5}, " TCP: ", kReport);
    EXPECT_EQ(line, "09.12.25 18:30:05 TCP: 5555->E130->01->003");
    EXPECT_EQ(line.size(), 42U);
}

TEST_F(JournalTest, AppendWritesTheLineWithCrLfAndCountsIt)
{
    dir.write("events.txt", "");
    journal.load();
    journal.JournalAppend(" TCP: ", kReport);
    EXPECT_EQ(dir.read("events.txt"), "09.12.25 18:30:05 TCP: 5555->E130->01->003\r\n");
    EXPECT_EQ(journal.JournalLineCount(), 1);
    ASSERT_EQ(journal.lines().size(), 1U);
    EXPECT_EQ(journal.lines()[0], "09.12.25 18:30:05 TCP: 5555->E130->01->003");
    EXPECT_TRUE(journal.healthy());
}

TEST_F(JournalTest, LoadReadsEveryLineEndingAndCountsThem)
{
    dir.write("events.txt", "a\r\nb\nc\r\n");
    journal.load();
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(journal.JournalLineCount(), 3);
}

TEST_F(JournalTest, MissingFileAtLoadGivesAnEmptyListAndIsReportedUnhealthy)
{
    journal.load();
    EXPECT_EQ(journal.JournalLineCount(), 0);
    EXPECT_FALSE(journal.healthy());
}

TEST_F(JournalTest, AppendFailuresChangeNothingAndAreRaised)
{
    // Missing file: never created.
    EXPECT_THROW(journal.JournalAppend(" TCP: ", kReport), FileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "events.txt"));

    // A full disk: nothing appended, the list and count stay.
    if (std::filesystem::exists("/dev/full")) {
        std::filesystem::create_symlink("/dev/full", dir / "events.txt");
        EXPECT_THROW(journal.JournalAppend(" TCP: ", kReport), FileError);
        EXPECT_EQ(journal.JournalLineCount(), 0);
        EXPECT_FALSE(journal.healthy());
        std::filesystem::remove(dir / "events.txt");
    }

    // Read-only file (root may still write, so only check when it truly is).
    dir.write("events.txt", "old\r\n");
    journal.load();
    std::filesystem::permissions(dir / "events.txt", std::filesystem::perms::owner_read);
    if (::access((dir / "events.txt").c_str(), W_OK) != 0) {
        EXPECT_THROW(journal.JournalAppend(" TCP: ", kReport), FileError);
        EXPECT_EQ(dir.read("events.txt"), "old\r\n");
        EXPECT_EQ(journal.JournalLineCount(), 1);
    }
    std::filesystem::permissions(dir / "events.txt", std::filesystem::perms::owner_all);

    // Once the file is usable again the next report goes in normally.
    journal.JournalAppend(" TCP: ", kReport);
    EXPECT_EQ(journal.JournalLineCount(), 2);
    EXPECT_TRUE(journal.healthy());
}

TEST_F(JournalTest, AReportWithLineBreakBytesStaysOneJournalLine)
{
    dir.write("events.txt", "");
    journal.load();
    journal.JournalAppend(" TCP: ", "5010 18\n555E1\r001\r\n3\x14");
    journal.JournalAppend(" TCP: ", kReport);
    const std::vector<std::string> inMemory = journal.lines();
    ASSERT_EQ(inMemory.size(), 2U);
    EXPECT_EQ(inMemory[0], "09.12.25 18:30:05 TCP: ?555->E1?0->01->??3");

    journal.load(); // the file says the same
    EXPECT_EQ(journal.lines(), inMemory);
    EXPECT_EQ(journal.JournalLineCount(), 2);
}

TEST_F(JournalTest, ADeviceInPlaceOfTheFileIsNeitherReadNorTakenForAJournal)
{
    // A device reads without end (/dev/full, /dev/zero) or swallows what is
    // written (/dev/null): no list comes from it and no append succeeds.
    std::filesystem::create_symlink("/dev/null", dir / "events.txt");
    journal.load();
    EXPECT_FALSE(journal.healthy());
    EXPECT_EQ(journal.JournalLineCount(), 0);
    EXPECT_THROW(journal.JournalAppend(" TCP: ", kReport), FileError);
    EXPECT_EQ(journal.JournalLineCount(), 0);
    EXPECT_THROW(readWholeFile("/dev/null"), FileError);
}

TEST_F(JournalTest, EscapeEmptiesTheListOnlyAndTheNextAppendReloadsTheFile)
{
    dir.write("events.txt", "first\r\nsecond\r\n");
    journal.load();
    journal.clearList();
    EXPECT_TRUE(journal.lines().empty());
    EXPECT_EQ(journal.JournalLineCount(), 2);
    EXPECT_EQ(dir.read("events.txt"), "first\r\nsecond\r\n");

    journal.JournalAppend(" COM: ", kReport);
    ASSERT_EQ(journal.lines().size(), 3U);
    EXPECT_EQ(journal.lines()[0], "first");
    EXPECT_EQ(journal.JournalLineCount(), 3);
}

TEST_F(JournalTest, AFileChangedBySomeoneElseIsReloadedInFull)
{
    dir.write("events.txt", "");
    journal.load();
    journal.JournalAppend(" TCP: ", kReport);
    dir.write("events.txt", "edited by hand\r\nanother\r\n");
    journal.JournalAppend(" TCP: ", kReport);
    ASSERT_EQ(journal.lines().size(), 3U);
    EXPECT_EQ(journal.lines()[0], "edited by hand");
    EXPECT_EQ(journal.lines()[2], "09.12.25 18:30:05 TCP: 5555->E130->01->003");
}

TEST_F(JournalTest, AReportIsNeverGluedOntoALineWithoutItsBreak)
{
    dir.write("events.txt", "no break at the end");
    journal.load();
    journal.JournalAppend(" GRF: ", kReport);
    EXPECT_EQ(dir.read("events.txt"), "no break at the end\r\n09.12.25 18:30:05 GRF: 5555->E130->01->003\r\n");
    EXPECT_EQ(journal.JournalLineCount(), 2);
}

TEST_F(JournalTest, TheEndOfAWriteACrashCutShortIsMendedAtLoadAndAWholeOrForeignLineStays)
{
    const std::string whole = "09.12.25 18:30:04 TCP: 5555->E130->01->002";
    const std::string next = "09.12.25 18:30:05 TCP: 5555->E130->01->003\r\n";
    const struct {
        std::string file;
        std::string removed;
        std::string loaded; // the file after load
        int count;
    } cases[] = {
        {whole + "\r\n09.1", "09.1", whole + "\r\n", 1},
        {whole + "\r\n09.12.25 18:30:04 TCP: 5555->E1", "09.12.25 18:30:04 TCP: 5555->E1", whole + "\r\n", 1},
        {whole + "\r", "", whole + "\r\n", 1},                                   // half of its break was lost
        {whole + "\r\n" + whole, "", whole + "\r\n" + whole, 2},                 // all of it
        {whole + "\r\nedited by hand", "", whole + "\r\nedited by hand", 2},     // someone else's line
        {"09.12", "09.12", "", 0},
        {whole + "\r\n", "", whole + "\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write("events.txt", c.file);
        Journal reopened{dir / "events.txt", clock};
        EXPECT_EQ(reopened.load(), c.removed);
        EXPECT_EQ(dir.read("events.txt"), c.loaded);
        EXPECT_EQ(reopened.JournalLineCount(), c.count);
        reopened.JournalAppend(" TCP: ", kReport);
        const bool ended = c.loaded.empty() || c.loaded.ends_with('\n');
        EXPECT_EQ(dir.read("events.txt"), c.loaded + (ended ? "" : "\r\n") + next);
    }
}

TEST_F(JournalTest, HistoryHelpersReloadGiveTextAndEmpty)
{
    dir.write("events.txt", "a\r\nb\r\n");
    journal.load();
    journal.clearList();
    journal.reloadFromFile();
    EXPECT_EQ(journal.text(), "a\r\nb\r\n");
    journal.emptyAfterHistory();
    EXPECT_EQ(dir.read("events.txt"), "");
    EXPECT_EQ(journal.JournalLineCount(), 0);
    journal.JournalAppend(" TST: ", kReport);
    EXPECT_EQ(journal.JournalLineCount(), 1);
}

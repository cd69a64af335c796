#include "supervision_desk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace dravnik::core;
using namespace dravnik::supervision;
using dravnik::testing::FakeClock;
using dravnik::testing::SupervisionDesk;

namespace {

// A colon line: account, twelve free characters, the period.
std::string colonLine(const std::string& account, const std::string& period)
{
    return ":" + account + "Object name " + period + " note\r\n";
}

const std::string kLoss1234 = "09.12.25 18:30:05 TST: 1234->E350->00->000";
const std::string kRestore1234 = "09.12.25 18:30:05 TST: 1234->R350->00->000";

class SupervisionTest : public ::testing::Test, public SupervisionDesk {
protected:
    SupervisionTest() : SupervisionDesk(FakeClock{}.time, "") {}

    void load(const std::string& objects)
    {
        dir.write("Objects.txt", objects);
        supervision.LoadSupervisionList();
    }

    // Runs passes until one journals a line; the number of that pass.
    std::optional<int> passesUntilEvent(int limit)
    {
        const int before = journal.JournalLineCount();
        for (int pass = 1; pass <= limit; ++pass) {
            supervision.SupervisionPass();
            if (journal.JournalLineCount() != before) {
                return pass;
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> journalSince(int first) const
    {
        const std::vector<std::string> lines = journal.lines();
        return {lines.begin() + first, lines.end()};
    }

};

} // namespace

TEST(SupervisionCounter, CountsInUpperCaseHexKeepingThreeDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"000", "001"}, {"009", "00A"}, {"00F", "010"}, {"0FF", "100"}, {"FFE", "FFF"}, {"FFF", "100"},
    };
    for (const auto& [counter, next] : cases) {
        EXPECT_EQ(nextCounter(counter), next) << counter;
    }
}

TEST_F(SupervisionTest, LoadKeepsColonLinesInFileOrderAsThirteenCharacterRecords)
{
    load("@1234  Address\r\n" + colonLine("1234", "00A") + "note line\r\n:12\r\n" + colonLine("0B1F", "010") +
         colonLine("1234", "00a"));

    EXPECT_EQ(supervision.text(), "1234000000" "00A" "0B1F000000" "010" "1234000000" "00a");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SupervisionTest, MissingObjectFileWarnsAndKeepsTheList)
{
    load(colonLine("1234", "00A"));
    std::filesystem::remove(dir / "Objects.txt");

    supervision.sButton_OpenTestsClick();

    EXPECT_EQ(supervision.text(), "123400000000A");
    EXPECT_EQ(sounds.played, std::vector<Sound>{Sound::Question});
    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_EQ(dialogs.messages[0].text, "\xD0\xA3\xD0\xB2\xD0\xB0\xD0\xB3\xD0\xB0! \xD0\x9D\xD0\xB5 "
                                        "\xD0\xB7\xD0\xBD\xD0\xB0\xD0\xB9\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xBE "
                                        "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB [Objects.txt], "
                                        "\xD1\x8F\xD0\xBA\xD0\xB8\xD0\xB9 "
                                        "\xD0\xBF\xD0\xBE\xD0\xB2\xD0\xB8\xD0\xBD\xD0\xB5\xD0\xBD "
                                        "\xD0\xB7\xD0\xBD\xD0\xB0\xD1\x85\xD0\xBE\xD0\xB4\xD0\xB8\xD1\x82\xD0\xB8\xD1\x81\xD1\x8F "
                                        "\xD0\xB2 \xD0\xBF\xD0\xB0\xD0\xBF\xD1\x86\xD1\x96 \xD0\xB7 "
                                        ".\xD0\xB5\xD1\x85\xD0\xB5 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD0\xBC!");
    EXPECT_EQ(dialogs.messages[1].text, "Оновлені списки об\"єктів, які повинні передавати тести");
}

TEST_F(SupervisionTest, UnreadableObjectFileRaisesAndKeepsTheList)
{
    load(colonLine("1234", "00A"));
    std::filesystem::remove(dir / "Objects.txt");
    std::filesystem::create_directory(dir / "Objects.txt");

    EXPECT_THROW(supervision.sButton_OpenTestsClick(), FileError);
    EXPECT_EQ(supervision.text(), "123400000000A");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SupervisionTest, PeriodIsMinutesInUpperCaseHex)
{
    struct Case {
        const char* period;
        std::optional<int> lossOnPass; // passes from a minute boundary
    };
    const Case cases[] = {
        {"00A", 10 * 60 + 1},
        {"010", 16 * 60 + 1},
        {"00a", std::nullopt},
        {"00 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        SupervisionList fresh{objects, journal, decoder, guard, sounds, dialogs};
        dir.write("Objects.txt", colonLine("1234", c.period));
        fresh.LoadSupervisionList();
        const int first = journal.JournalLineCount();

        int pass = 0;
        std::optional<int> lossOnPass;
        while (!lossOnPass && pass < 3 * 60 * 60) {
            fresh.SupervisionPass();
            ++pass;
            if (journal.JournalLineCount() != first) {
                lossOnPass = pass;
            }
        }
        EXPECT_EQ(lossOnPass, c.lossOnPass);
    }
}

TEST_F(SupervisionTest, LossIsJournaledAndShownAsATstReport)
{
    load(colonLine("1234", "000"));

    EXPECT_TRUE(supervision.SupervisionPass());

    EXPECT_EQ(dir.read("events.txt"), kLoss1234 + "\r\n");
    EXPECT_EQ(table.cell(1, 1), "TST");
    EXPECT_EQ(table.cell(1, 2), "1234");
    EXPECT_EQ(table.cell(1, 3).substr(0, 6), "E350: ");
    EXPECT_EQ(table.cell(1, 4), "00");
    EXPECT_EQ(table.cell(1, 5), "000");
    EXPECT_EQ(supervision.text(), "1234000001000");
    EXPECT_FALSE(guard.held());
}

TEST_F(SupervisionTest, ZeroPeriodAlternatesLossAndRestoreEveryPass)
{
    load(colonLine("1234", "000"));
    for (int pass = 0; pass < 4; ++pass) {
        supervision.SupervisionPass();
    }
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{kLoss1234, kRestore1234, kLoss1234, kRestore1234}));
}

TEST_F(SupervisionTest, OneReportDuringLossGivesExactlyOneRestore)
{
    load(colonLine("1234", "001"));
    ASSERT_EQ(passesUntilEvent(1000), 61);

    supervision.ResetSupervisionCounter("1234");
    supervision.SupervisionPass();
    for (int pass = 0; pass < 30; ++pass) {
        supervision.ResetSupervisionCounter("1234");
        supervision.SupervisionPass();
    }

    EXPECT_EQ(journal.lines(), (std::vector<std::string>{kLoss1234, kRestore1234}));
    EXPECT_EQ(supervision.text(), "1234000000001");
}

TEST_F(SupervisionTest, LostObjectWaitsForItsReportWithoutCounting)
{
    load(colonLine("1234", "001") + colonLine("5678", "001"));
    ASSERT_EQ(passesUntilEvent(1000), 61);
    EXPECT_EQ(passesUntilEvent(5 * 60 * 60), std::nullopt);
    EXPECT_EQ(supervision.text(), "1234001001001" "5678001001001");
}

TEST_F(SupervisionTest, DuplicateAccountsAreSupervisedEachOnItsOwn)
{
    load(colonLine("1234", "001") + colonLine("1234", "002"));
    ASSERT_EQ(passesUntilEvent(1000), 61);
    ASSERT_EQ(passesUntilEvent(1000), 60);
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{kLoss1234, kLoss1234}));

    supervision.ResetSupervisionCounter("1234");
    supervision.SupervisionPass();

    EXPECT_EQ(journalSince(2), (std::vector<std::string>{kRestore1234, kRestore1234}));
    EXPECT_EQ(supervision.text(), "1234000000001" "1234000000002");
}

TEST_F(SupervisionTest, ResetTouchesOnlyTheGivenAccountExactly)
{
    load(colonLine("1234", "00A") + colonLine("0B1F", "00A"));
    for (int pass = 0; pass < 60; ++pass) {
        supervision.SupervisionPass();
    }
    ASSERT_EQ(supervision.text(), "123400100000A" "0B1F00100000A");

    supervision.ResetSupervisionCounter("0b1f");
    supervision.ResetSupervisionCounter("1234");

    EXPECT_EQ(supervision.text(), "123400000000A" "0B1F00100000A");
}

TEST_F(SupervisionTest, ReloadClearsALossSilently)
{
    load(colonLine("1234", "001"));
    ASSERT_EQ(passesUntilEvent(1000), 61);

    supervision.sButton_OpenTestsClick();
    supervision.ResetSupervisionCounter("1234");
    supervision.SupervisionPass();

    EXPECT_EQ(supervision.text(), "1234000000001");
    EXPECT_EQ(journal.lines(), std::vector<std::string>{kLoss1234});
}

TEST_F(SupervisionTest, PassIsSkippedWhileAReportHoldsTheGuard)
{
    load(colonLine("1234", "000"));
    ASSERT_TRUE(guard.tryAcquire());

    EXPECT_FALSE(supervision.SupervisionPass());
    EXPECT_EQ(supervision.SupervisionSecond(), 0);
    EXPECT_EQ(journal.JournalLineCount(), 0);

    guard.release();
    EXPECT_TRUE(supervision.SupervisionPass());
    EXPECT_EQ(supervision.SupervisionSecond(), 1);
    EXPECT_EQ(journal.lines(), std::vector<std::string>{kLoss1234});
}

TEST_F(SupervisionTest, EmptyListStillAdvancesTheSecondAndWrapsAtSixty)
{
    for (int pass = 0; pass < 59; ++pass) {
        supervision.SupervisionPass();
    }
    EXPECT_EQ(supervision.SupervisionSecond(), 59);
    supervision.SupervisionPass();
    EXPECT_EQ(supervision.SupervisionSecond(), 0);
}

TEST_F(SupervisionTest, JournalFailureEndsThePassAndTheLossComesAgainLater)
{
    load(colonLine("1234", "000") + colonLine("5678", "000"));
    std::filesystem::remove(dir / "events.txt");

    EXPECT_THROW(supervision.SupervisionPass(), FileError);
    EXPECT_FALSE(guard.held());
    EXPECT_EQ(supervision.text(), "1234000000000" "5678000000000");
    EXPECT_EQ(supervision.SupervisionSecond(), 0);
    EXPECT_EQ(table.rowCount(), 2);

    dir.write("events.txt", "");
    supervision.SupervisionPass();
    EXPECT_EQ(journal.JournalLineCount(), 2);
    EXPECT_EQ(supervision.text(), "1234000001000" "5678000001000");
}

#include "core/object_file.h"
#include "support/file_states.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace dravnik::core;
using dravnik::testing::TempDir;

TEST(ObjectFile, AddressLookupCases)
{
    struct Case {
        const char* text;
        const char* account;
        std::string address;
    };
    const Case cases[] = {
        {"@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n", "5555", "\xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12"},
        {"@5555  first\r\n@5555  second\r\n", "5555", "first"},
        {"@5555  \r\n", "5555", ""},                    // seven characters: no address
        {"@5555xyz  spaced  \n", "5555", "z  spaced  "}, // from character 8, blanks kept
        {"@0b1f  lower\r\n", "0B1F", ""},              // letter case counts
        {"note 5555 here\r\n:5555 name     00A\r\n", "5555", ""},
        {"x\r@1234  cr-only\r", "1234", "cr-only"},
        {"@12\r\n", "1234", ""},
        {"", "1234", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findAddressIn(c.text, c.account), c.address) << c.text;
    }
}

TEST(ObjectFile, AnEditIsReadAtTheNextLookAndAMissingFileIsNoError)
{
    TempDir dir;
    ObjectFile objects(dir / "Objects.txt");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "");
    dir.write("Objects.txt", "@5555  old\r\n");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "") << "a look-up never touches the disk";
    EXPECT_TRUE(objects.refresh());
    EXPECT_EQ(objects.FindObjectAddress("5555"), "old");
    dir.write("Objects.txt", "@5555  new\r\n");
    objects.refresh();
    EXPECT_EQ(objects.FindObjectAddress("5555"), "new");
    EXPECT_EQ(objects.TextTerminal(), "@5555  new\r\n");
}

TEST(ObjectFile, AnEditIsSeenEvenWhenItKeepsTheSizeAndAnOldTimestamp)
{
    TempDir dir;
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    dir.write("Objects.txt", "@5555  first\r\n");
    std::filesystem::last_write_time(dir / "Objects.txt", past);
    ObjectFile objects(dir / "Objects.txt");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "first");
    EXPECT_FALSE(objects.refresh()) << "an old file unchanged is not read again";

    dir.write("Objects.txt", "@5555  other\r\n");
    std::filesystem::last_write_time(dir / "Objects.txt", past + std::chrono::seconds(1));
    EXPECT_TRUE(objects.refresh());
    EXPECT_EQ(objects.FindObjectAddress("5555"), "other");

    std::filesystem::remove(dir / "Objects.txt");
    objects.refresh();
    EXPECT_EQ(objects.FindObjectAddress("5555"), "");
}

TEST(ObjectFile, AFileDatedInTheFutureIsNotReadAtEveryLook)
{
    TempDir dir;
    dir.write("Objects.txt", "@5555  ahead\r\n");
    const auto ahead = std::filesystem::file_time_type::clock::now() + std::chrono::hours(24);
    std::filesystem::last_write_time(dir / "Objects.txt", ahead);
    ObjectFile objects(dir / "Objects.txt");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "ahead");
    EXPECT_FALSE(objects.refresh());
    EXPECT_FALSE(objects.refresh());

    dir.write("Objects.txt", "@5555  edited\r\n");
    std::filesystem::last_write_time(dir / "Objects.txt", ahead);
    EXPECT_TRUE(objects.refresh()) << "an edit of another size is seen all the same";
    EXPECT_EQ(objects.FindObjectAddress("5555"), "edited");
}

TEST(ObjectFile, AFileThatCannotBeReadKeepsItsLastAddressesAndIsNamed)
{
    for (const dravnik::testing::FileState& state : dravnik::testing::fileStates()) {
        TempDir dir;
        dir.write("Objects.txt", "@5555  kept\r\n");
        ObjectFile objects(dir / "Objects.txt");
        std::filesystem::remove(dir / "Objects.txt");
        state.make(dir / "Objects.txt", "@5555  new\r\n");
        objects.refresh();
        EXPECT_EQ(objects.FindObjectAddress("5555"), state.readable() ? "new" : "kept") << state.name;
        EXPECT_EQ(unreadableText(objects.file()),
                  state.readable() ? "" : std::string("Objects.txt не читається (") + state.problem + ")");
        if (!state.readable()) {
            EXPECT_THROW(objects.readSupervisionLines(), FileError) << state.name;
        }
    }
}

TEST(ObjectFile, SupervisionLinesSkipShortOnes)
{
    const auto lines = supervisionLinesIn(":1234 Shop       00A rest\r\n:99\r\n@1234  addr\r\n:5678 Bank       01E\n");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].account, "1234");
    EXPECT_EQ(lines[0].period, "00A");
    EXPECT_EQ(lines[1].account, "5678");
    EXPECT_EQ(lines[1].period, "01E");
}

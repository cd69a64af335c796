#include "core/object_file.h"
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

TEST(ObjectFile, ReadsAfreshOnEveryLookupAndToleratesAMissingFile)
{
    TempDir dir;
    ObjectFile objects(dir / "Objects.txt");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "");
    dir.write("Objects.txt", "@5555  old\r\n");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "old");
    dir.write("Objects.txt", "@5555  new\r\n");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "new");
    EXPECT_EQ(objects.TextTerminal(), "@5555  new\r\n");
}

TEST(ObjectFile, AnEditIsSeenEvenWhenItKeepsTheSizeAndAnOldTimestamp)
{
    TempDir dir;
    ObjectFile objects(dir / "Objects.txt");
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    dir.write("Objects.txt", "@5555  first\r\n");
    std::filesystem::last_write_time(dir / "Objects.txt", past);
    EXPECT_EQ(objects.FindObjectAddress("5555"), "first");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "first"); // from the index

    dir.write("Objects.txt", "@5555  other\r\n");
    std::filesystem::last_write_time(dir / "Objects.txt", past + std::chrono::seconds(1));
    EXPECT_EQ(objects.FindObjectAddress("5555"), "other");

    std::filesystem::remove(dir / "Objects.txt");
    EXPECT_EQ(objects.FindObjectAddress("5555"), "");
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

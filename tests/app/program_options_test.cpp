#include "app/program_options.h"

#include <gtest/gtest.h>

using namespace dravnik::app;

TEST(ProgramOptions, ReadsEveryOption)
{
    const auto options = parseProgramOptions({"--headless", "--workdir", "/tmp/w", "--settings", "/tmp/s.ini",
                                              "--serial-port", "/dev/pts/3", "--serial-port", "COM7", "--json"});
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.json);
    EXPECT_EQ(options.workdir, "/tmp/w");
    EXPECT_EQ(options.settingsFile, "/tmp/s.ini");
    EXPECT_EQ(options.serialPorts, (std::vector<std::string>{"/dev/pts/3", "COM7"}));
}

TEST(ProgramOptions, RejectsUnknownOptionsAndMissingValues)
{
    EXPECT_FALSE(parseProgramOptions({"--bogus"}).error.empty());
    EXPECT_FALSE(parseProgramOptions({"--workdir"}).error.empty());
    EXPECT_FALSE(parseProgramOptions({"--serial-port", ""}).error.empty());
    EXPECT_TRUE(parseProgramOptions({"--help"}).help);
}

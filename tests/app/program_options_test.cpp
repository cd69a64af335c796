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

TEST(ProgramOptions, ReadsTheBrokerOfADeskAndOfAViewerSeat)
{
    const auto desk = parseProgramOptions({"--headless", "--mqtt", "mqtt://desk:secret@127.0.0.1:1883/site/a"});
    ASSERT_TRUE(desk.error.empty()) << desk.error;
    ASSERT_TRUE(desk.mqtt);
    EXPECT_EQ(desk.mqtt->user, "desk");
    EXPECT_EQ(desk.mqtt->password, "secret");
    EXPECT_EQ(desk.mqtt->prefix, "site/a");
    EXPECT_FALSE(desk.viewer);

    const auto seat = parseProgramOptions({"--viewer", "mqtts://broker.example", "--client-id", "seat-2"});
    ASSERT_TRUE(seat.viewer);
    EXPECT_TRUE(seat.viewer->tls);
    EXPECT_EQ(seat.clientId, "seat-2");

    // A broker address that cannot be used is refused in the operator's words.
    const auto bad = parseProgramOptions({"--mqtt", "mqtt://127.0.0.1:99999/dravnik"});
    EXPECT_NE(bad.error.find("65535"), std::string::npos) << bad.error;
    EXPECT_FALSE(parseProgramOptions({"--viewer"}).error.empty());
}

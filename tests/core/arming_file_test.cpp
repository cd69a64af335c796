#include "core/arming_file.h"

#include <gtest/gtest.h>

using namespace dravnik;

TEST(ArmingFile, ReadsWhatItWritesAndNamesTheLinesItCannotRead)
{
    core::ArmingStates states;
    states["12"] = {"0012", {.arming = core::ScheduleState::Arming::Armed, .since = 1'800'000'000}};
    states["ABC"] = {"abc",
                     {.arming = core::ScheduleState::Arming::Disarmed,
                      .since = 1'800'000'060,
                      .failedToClose = true,
                      .failedToOpen = false,
                      .closeDeadline = 1'799'990'000,
                      .openDeadline = 1'799'900'000}};
    const std::string text = core::writeArmingStates(states);
    EXPECT_EQ(core::readArmingStates(text).states, states);

    const core::ArmingReading reading = core::readArmingStates(text +
                                                               "1234;open;14.12.26 08:00:00;-;-;-;-\n"
                                                               "1234;armed;14.12.26 08:00:00;-;-;-\n"
                                                               "1234;armed;14.12.26 08:00:00;-;E453;-;-\n"
                                                               "12;armed;31.02.26 08:00:00;-;-;-;-\n"
                                                               "; a note\n");
    EXPECT_EQ(reading.states, states);
    EXPECT_EQ(reading.badLines, (std::vector<int>{4, 5, 6, 7}));
}

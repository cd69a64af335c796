#include "app/seat/viewer_seat.h"
#include "mqtt/fake_link.h"
#include "support/event_loop_wait.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace dravnik;

TEST(ViewerSeat, TheStatusBarClockRunsAsAtTheDesk)
{
    dravnik::testing::RecordingSounds sounds;
    dravnik::testing::FakeLink link;
    app::ViewerSeat seat(sounds, link, mqtt::BrokerSettings{}, "seat");
    seat.start();
    const std::string first = seat.statusBar().panel(core::StatusBar::kClockPanel);
    EXPECT_EQ(first.size(), std::string("13.12.26   08:00:00").size()) << first;
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return seat.statusBar().panel(core::StatusBar::kClockPanel) != first; }, 5000));
}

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

TEST(ViewerSeat, TheDesksQueueMarksTheRowsOfWaitingAlarmsAndCountsThem)
{
    dravnik::testing::RecordingSounds sounds;
    dravnik::testing::FakeLink link;
    mqtt::BrokerSettings broker;
    broker.prefix = "desk";
    app::ViewerSeat seat(sounds, link, broker, "seat");
    std::vector<int> counts;
    seat.awaitingChanged.connect([&](int count) { counts.push_back(count); });
    const auto event = [&](int number, const std::string& line) {
        seat.received({"desk/events", R"({"line":")" + line + R"(","number":)" + std::to_string(number) + "}"});
    };
    const auto queue = [&](const std::vector<std::string>& lines) {
        std::string payload = R"({"alarms":[)";
        for (const std::string& line : lines) {
            payload += (payload.back() == '[' ? "" : ",") + std::string(R"({"line":")") + line + R"(","held_by":null})";
        }
        seat.received({"desk/queue", payload + "]}"});
    };
    const std::string burglary = "13.12.26 03:01:00 TCP: 1111->E130->01->003";
    const std::string restore = "13.12.26 03:01:30 TCP: 1111->R130->01->003";
    const std::string fire = "13.12.26 03:02:00 TCP: 3333->E110->01->001";

    event(1, burglary);
    event(2, restore);
    queue({fire, burglary}); // the fire's event is still on its way
    EXPECT_EQ(seat.table().awaiting(1), 1U);
    EXPECT_EQ(seat.table().awaiting(2), 0U);
    event(3, fire);
    EXPECT_EQ(seat.table().awaiting(3), 1U);
    EXPECT_EQ(seat.statusBar().panel(core::StatusBar::kAwaitingPanel), "Чекають підтвердження: 2");

    queue({fire}); // the burglary was acknowledged at the desk
    EXPECT_EQ(seat.table().awaiting(1), 0U);
    EXPECT_EQ(seat.table().awaiting(3), 1U);
    queue({});
    EXPECT_EQ(seat.table().awaiting(3), 0U);
    EXPECT_EQ(seat.statusBar().panel(core::StatusBar::kAwaitingPanel), "");
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
}

TEST(ViewerSeat, ARequestTheDeskLeavesUnansweredIsToldAsRefusedAndItsLateAnswerChangesNothing)
{
    dravnik::testing::RecordingSounds sounds;
    dravnik::testing::FakeLink link;
    mqtt::BrokerSettings broker;
    broker.prefix = "desk";
    app::ViewerSeat seat(sounds, link, broker, "seat-1", true);
    seat.start();
    link.become(mqtt::LinkState::Connected);
    std::vector<std::string> refusals;
    seat.refused.connect([&](const std::string& text) { refusals.push_back(text); });
    std::vector<std::string> loginAnswers;
    seat.login("Іван", "secret", [&](const std::string& error) { loginAnswers.push_back(error); });

    for (int second = 1; second < app::ViewerSeat::kAnswerSeconds; ++second) {
        seat.secondPassed();
    }
    EXPECT_TRUE(refusals.empty());
    seat.secondPassed();
    const std::vector<std::string> told{std::string(app::ViewerSeat::kUnanswered)};
    EXPECT_EQ(refusals, told);
    EXPECT_EQ(loginAnswers, told);

    // An answer that comes after all (or one queued for an earlier run of this seat) is not taken.
    seat.received({"desk/seats/seat-1/reply", R"({"id":1,"ok":true,"operator":"Іван"})"});
    EXPECT_EQ(seat.operatorName(), "");
    EXPECT_EQ(loginAnswers.size(), 1U);
}

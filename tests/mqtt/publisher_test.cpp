#include "mqtt/publisher.h"
#include "mqtt/topics.h"

#include "fake_link.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace dravnik;
using mqtt::LinkState;
using mqtt::MqttMessage;
using mqtt::Publisher;
using dravnik::testing::FakeClock;
using dravnik::testing::FakeLink;
using dravnik::testing::TempDir;

namespace {

const std::string kEvents = "dravnik/events";

// "5010 18" + account + "E" + code + group "01" + zone + DC4
std::string report(const std::string& account, const std::string& zone = "003", const std::string& code = "130")
{
    return "5010 18" + account + "E" + code + "01" + zone + "\x14";
}

class PublisherTest : public ::testing::Test {
protected:
    PublisherTest()
    {
        dir.write("events.txt", "");
        journal.load();
    }

    static core::ControlSet makeControls()
    {
        core::ControlSet set;
        Publisher::defineControls(set);
        return set;
    }

    std::unique_ptr<Publisher> makePublisher()
    {
        return std::make_unique<Publisher>(
            journal, controls, link, mqtt::CursorFile(dir / "MqttCursor.txt"), warnings,
            [this](int delay, std::function<void()> task) {
                delays.push_back(delay);
                deferred.push_back(std::move(task));
            },
            mqtt::PublisherPeers{
                .address = [this](std::string_view account) { return addresses[std::string(account)]; },
                .lost = [this](std::string_view account) -> std::optional<bool> {
                    const auto found = lost.find(std::string(account));
                    return found == lost.end() ? std::nullopt : std::optional<bool>(found->second);
                },
                .supervisedAccounts = [this] {
                    std::vector<std::string> accounts;
                    for (const auto& [account, flag] : lost) {
                        accounts.push_back(account);
                    }
                    return accounts;
                },
                .tell = [this](const std::string& text) { told.push_back(text); },
            },
            "desk-1");
    }

    void journalReport(const std::string& account, const std::string& zone = "003")
    {
        journal.JournalAppend(" TCP: ", report(account, zone));
    }
    void runDeferred()
    {
        while (!deferred.empty()) {
            auto tasks = std::move(deferred);
            deferred.clear();
            for (auto& task : tasks) {
                task();
            }
        }
    }
    void switchOn()
    {
        controls.setChecked(controls.at("CB_MqttOn"), true);
        publisher->switched();
    }
    // The number and zone of every event published, in order.
    std::vector<std::string> published() const
    {
        std::vector<std::string> events;
        for (const std::string& payload : link.payloadsOn(kEvents)) {
            const auto number = payload.find("\"number\":");
            const auto zone = payload.find("\"zone\":\"");
            events.push_back(payload.substr(number + 9, payload.find(',', number) - number - 9) + "/" +
                             payload.substr(zone + 8, 3));
        }
        return events;
    }
    void confirm(std::size_t n) { link.confirmed(link.idOf(kEvents, n)); }

    TempDir dir;
    FakeClock clock;
    core::Journal journal{dir / "events.txt", clock};
    core::ControlSet controls = makeControls();
    core::StatusBar status;
    core::StatusWarnings warnings{status};
    FakeLink link;
    std::vector<int> delays;
    std::vector<std::function<void()>> deferred;
    std::map<std::string, std::string> addresses{{"1111", "Склад"}};
    std::map<std::string, bool> lost;
    std::vector<std::string> told;
    std::unique_ptr<Publisher> publisher = makePublisher();
};

} // namespace

TEST_F(PublisherTest, PublishesInJournalOrderAndMovesOnOnlyOverConfirmedLines)
{
    journalReport("1111", "001");
    journalReport("1111", "002");
    switchOn();
    ASSERT_TRUE(link.running);
    EXPECT_EQ(link.running->broker.host, "127.0.0.1");
    EXPECT_EQ(link.running->broker.port, 1883);
    EXPECT_EQ(link.running->clientId, "desk-1");
    EXPECT_TRUE(link.running->cleanSession);
    EXPECT_EQ(link.running->birth, (MqttMessage{"dravnik/status", "online", true}));
    EXPECT_EQ(link.running->will, (MqttMessage{"dravnik/status", "offline", true}));
    EXPECT_TRUE(link.published.empty()); // nothing before the broker accepts us
    EXPECT_EQ(controls.at("Label_MqttState").caption, "вимкнено");

    link.become(LinkState::Connected);
    EXPECT_EQ(controls.at("Label_MqttState").caption, "підключено");
    EXPECT_EQ(published(), (std::vector<std::string>{"1/001", "2/002"}));
    journalReport("1111", "003");
    EXPECT_EQ(published().size(), 2U); // never within the report's own handling
    runDeferred();
    EXPECT_EQ(published(), (std::vector<std::string>{"1/001", "2/002", "3/003"}));

    confirm(1);
    EXPECT_EQ(publisher->cursor(), 0); // the first still waits
    confirm(0);
    EXPECT_EQ(publisher->cursor(), 2);
    EXPECT_TRUE(publisher->forwarding());
    confirm(2);
    EXPECT_EQ(publisher->cursor(), 3);
    EXPECT_FALSE(publisher->forwarding());

    // A moment after its events the object's retained state holds the last of
    // them: one message for the two published together, one for the third.
    EXPECT_NE(std::find(delays.begin(), delays.end(), Publisher::kObjectStateMilliseconds), delays.end());
    // The cursor file follows a second later, in one write.
    EXPECT_NE(std::find(delays.begin(), delays.end(), Publisher::kMarkSaveMilliseconds), delays.end());
    runDeferred();
    const std::vector<std::string> states = link.payloadsOn("dravnik/objects/1111");
    ASSERT_EQ(states.size(), 2U);
    EXPECT_NE(states[0].find(R"("zone":"002")"), std::string::npos);
    EXPECT_NE(states[1].find(R"("address":"Склад")"), std::string::npos);
    EXPECT_NE(states[1].find(R"("zone":"003")"), std::string::npos);
    EXPECT_EQ(states[1].find("supervision"), std::string::npos); // not a supervised object
    EXPECT_EQ(dir.read("MqttCursor.txt"), "3\r\n" + journal.lines()[2] + "\r\n");
}

TEST_F(PublisherTest, ALostConnectionForgetsItsUnconfirmedLinesAndTheNextPublishesThemAgain)
{
    switchOn();
    link.become(LinkState::Connected);
    journalReport("1111", "001");
    journalReport("1111", "002");
    runDeferred();
    confirm(0);
    ASSERT_EQ(publisher->cursor(), 1);

    link.become(LinkState::Lost);
    EXPECT_EQ(status.panel(3), std::string(mqtt::kLostWarning));
    EXPECT_EQ(publisher->awaitingConfirmation(), 0);
    journalReport("1111", "003"); // the panel is answered meanwhile; the line waits in the journal
    runDeferred();
    EXPECT_EQ(published().size(), 2U);
    EXPECT_TRUE(publisher->forwarding()); // the noon move waits for them

    link.become(LinkState::Connected);
    EXPECT_EQ(status.panel(3), "");
    EXPECT_EQ(published(), (std::vector<std::string>{"1/001", "2/002", "2/002", "3/003"}));
    // A late confirmation from the lost connection cannot count for the new one.
    confirm(1);
    confirm(2);
    EXPECT_EQ(publisher->cursor(), 2);
    confirm(3);
    EXPECT_EQ(publisher->cursor(), 3);

    // An object's state that falls due while the broker is away waits for the
    // next connection, and only the last one counts.
    link.become(LinkState::Lost);
    runDeferred();
    ASSERT_EQ(link.payloadsOn("dravnik/objects/1111").size(), 1U); // 002's, before the first loss
    link.become(LinkState::Connected);
    const std::vector<std::string> states = link.payloadsOn("dravnik/objects/1111");
    ASSERT_EQ(states.size(), 2U);
    EXPECT_NE(states.back().find(R"("zone":"003")"), std::string::npos) << states.back();
}

TEST_F(PublisherTest, AtMostAWindowOfLinesAwaitsConfirmation)
{
    for (int i = 0; i < Publisher::kWindow + 6; ++i) {
        journalReport("1111");
    }
    switchOn();
    link.become(LinkState::Connected);
    EXPECT_EQ(published().size(), static_cast<std::size_t>(Publisher::kWindow));
    confirm(0);
    confirm(1);
    EXPECT_EQ(published().size(), static_cast<std::size_t>(Publisher::kWindow + 2));
    EXPECT_EQ(published().back(), std::to_string(Publisher::kWindow + 2) + "/003");
}

TEST_F(PublisherTest, ARestartGoesOnAfterTheLastConfirmedLine)
{
    journalReport("1111", "001");
    journalReport("1111", "002");
    journalReport("1111", "003");
    switchOn();
    link.become(LinkState::Connected);
    confirm(0);
    confirm(1);
    publisher->shutDown();
    ASSERT_EQ(link.farewells.size(), 1U);
    EXPECT_EQ(link.farewells[0], (MqttMessage{"dravnik/status", "offline", true}));

    // The next run of the console, with the same journal.
    publisher.reset();
    link.published.clear();
    link.ids.clear();
    journal.load();
    publisher = makePublisher();
    publisher->restoreCursor();
    EXPECT_EQ(publisher->cursor(), 2);
    switchOn();
    link.become(LinkState::Connected);
    EXPECT_EQ(published(), (std::vector<std::string>{"3/003"}));
}

TEST_F(PublisherTest, AnEmptiedJournalIsFollowedFromItsFirstLine)
{
    journalReport("1111", "001");
    journalReport("1111", "002");
    switchOn();
    link.become(LinkState::Connected);
    confirm(0);
    confirm(1);

    // Escape: the list empties until the next report reloads the whole day,
    // which is then published again (repeats carry their numbers).
    journal.clearList();
    runDeferred();
    EXPECT_EQ(publisher->cursor(), 0);
    journalReport("1111", "003");
    runDeferred();
    EXPECT_EQ(published(), (std::vector<std::string>{"1/001", "2/002", "1/001", "2/002", "3/003"}));
    for (std::size_t i = 2; i < 5; ++i) {
        confirm(i);
    }
    EXPECT_FALSE(publisher->forwarding());

    // The noon move empties file and list: the day starts again at number 1.
    journal.reloadFromFile();
    journal.emptyAfterHistory();
    journalReport("1111", "004");
    runDeferred();
    EXPECT_EQ(published().back(), "1/004");

    // Emptied while the broker is away: the cursor goes back at once all the same.
    confirm(5);
    ASSERT_EQ(publisher->cursor(), 1);
    link.become(LinkState::Lost);
    journal.clearList();
    runDeferred();
    EXPECT_EQ(publisher->cursor(), 0);
}

TEST_F(PublisherTest, OnlyPublishingThatIsSwitchedOnHoldsTheNoonMove)
{
    journalReport("1111");
    EXPECT_FALSE(publisher->forwarding()); // off: the journal moves whatever is unpublished
    switchOn();
    EXPECT_TRUE(publisher->forwarding()); // on, even while the broker is away
    controls.setChecked(controls.at("CB_MqttOn"), false);
    publisher->switched();
    EXPECT_FALSE(publisher->forwarding());
    EXPECT_FALSE(link.running);
    EXPECT_EQ(controls.at("Label_MqttState").caption, "вимкнено");
}

TEST_F(PublisherTest, APasswordRefusedIsToldOnceEachTimePublishingIsSwitchedOn)
{
    switchOn();
    link.become(LinkState::Refused);
    link.become(LinkState::Connecting);
    link.become(LinkState::Refused);
    EXPECT_EQ(told, std::vector<std::string>{std::string(mqtt::kRefusedMessage)});
    EXPECT_EQ(status.panel(3), std::string(mqtt::kRefusedWarning));
    EXPECT_EQ(controls.at("Label_MqttState").caption, "пароль не прийнято");

    controls.setChecked(controls.at("CB_MqttOn"), false);
    publisher->switched();
    EXPECT_EQ(status.panel(3), "");
    switchOn();
    link.become(LinkState::Refused);
    EXPECT_EQ(told.size(), 2U);
}

TEST_F(PublisherTest, SettingsThatCannotBeUsedAreRefusedAndTheBoxGoesOff)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Edit_MqttHost", "  "},      {"Edit_MqttPort", "0"},   {"Edit_MqttPort", "70000"},
        {"Edit_MqttPort", ""},        {"Edit_MqttPrefix", ""},  {"Edit_MqttPrefix", "a/#"},
        {"Edit_MqttPrefix", "/desk"},
    };
    for (const auto& [control, text] : cases) {
        core::ControlSet fresh = makeControls();
        controls.setText(controls.at(control), text);
        EXPECT_THROW(switchOn(), std::invalid_argument) << control << "=" << text;
        EXPECT_FALSE(controls.at("CB_MqttOn").checked);
        EXPECT_FALSE(link.running);
        controls.setText(controls.at(control), fresh.at(control).text);
    }
}

TEST_F(PublisherTest, SupervisedObjectsAreAnnouncedAndCarryTheirSupervisionState)
{
    lost = {{"2222", true}, {"3333", false}};
    controls.setChecked(controls.at("CB_MqttDiscovery"), true);
    journal.JournalAppend(" TST: ", report("2222", "000", "350"));
    switchOn();
    link.become(LinkState::Connected);
    std::size_t discoveries = 0;
    for (const MqttMessage& message : link.published) {
        if (message.topic.starts_with("homeassistant/")) {
            ++discoveries;
            EXPECT_TRUE(message.retain);
        }
    }
    EXPECT_EQ(discoveries, 4U); // two entities for each supervised object
    runDeferred();
    const std::vector<std::string> states = link.payloadsOn("dravnik/objects/2222");
    ASSERT_EQ(states.size(), 1U);
    EXPECT_NE(states[0].find(R"("supervision":"lost")"), std::string::npos) << states[0];
}

TEST_F(PublisherTest, AnObjectThatLeavesTheListLeavesHomeAssistantWithItsState)
{
    lost = {{"2222", false}, {"3333", false}};
    controls.setChecked(controls.at("CB_MqttDiscovery"), true);
    switchOn();
    link.become(LinkState::Connected);
    const auto removed = [this](const std::string& account) {
        std::vector<std::string> topics;
        for (const MqttMessage& message : link.published) {
            if (message.payload.empty() && message.retain && message.topic.find(account) != std::string::npos) {
                topics.push_back(message.topic);
            }
        }
        return topics;
    };
    EXPECT_TRUE(removed("3333").empty());

    // The operator takes 3333 off the list and reloads it.
    lost.erase("3333");
    publisher->supervisionChanged();
    EXPECT_EQ(removed("3333"), (std::vector<std::string>{"homeassistant/binary_sensor/dravnik_dravnik/3333_link/config",
                                                         "homeassistant/sensor/dravnik_dravnik/3333_event/config",
                                                         "dravnik/objects/3333"}));
    EXPECT_TRUE(removed("2222").empty());
    EXPECT_EQ(dir.read("MqttDiscovery.txt"), "dravnik\t2222\r\n");

    // Taken off while the console was stopped: taken back at the next connection.
    link.published.clear();
    lost.clear();
    publisher = makePublisher();
    switchOn();
    link.become(LinkState::Connected);
    EXPECT_EQ(removed("2222").size(), 3U);
    EXPECT_EQ(dir.read("MqttDiscovery.txt"), "");
}

TEST_F(PublisherTest, ALineWithoutAReportIsPassedOver)
{
    dir.write("events.txt", "hand-written note\r\n");
    journal.load();
    journalReport("1111", "002");
    switchOn();
    link.become(LinkState::Connected);
    EXPECT_EQ(published(), (std::vector<std::string>{"2/002"}));
    confirm(0);
    EXPECT_EQ(publisher->cursor(), 2);
}

TEST(CursorFile, AnythingButItsOwnLayoutMeansNothingHandledYet)
{
    TempDir dir;
    const mqtt::CursorFile file(dir / "MqttCursor.txt");
    EXPECT_EQ(file.load(), core::FollowerMark{});
    for (const char* content : {"", "x\r\nline\r\n", "5\r\n", "-1\r\nline\r\n", "5\r\na\r\nb\r\n", "5 \r\nline\r\n"}) {
        dir.write("MqttCursor.txt", content);
        EXPECT_EQ(file.load(), core::FollowerMark{}) << content;
    }
    file.save({7, "12.12.26 11:02:33 TCP: 1234->E130->01->003"});
    EXPECT_EQ(file.load(), (core::FollowerMark{7, "12.12.26 11:02:33 TCP: 1234->E130->01->003"}));
}

TEST_F(PublisherTest, AcknowledgementsGoToTheirTopicAndOneMadeWhileTheBrokerIsAwayGoesOnItsReturn)
{
    const core::AckRecord record{{2026, 12, 12, 11, 3, 0}, "12.12.26 11:02:33 TCP: 1111->E130->01->003", 5, "Іван", 1, ""};
    publisher->acknowledged(record, "Тривога підтверджена, виїзд групи");
    switchOn();
    link.become(LinkState::Connected);
    EXPECT_TRUE(link.payloadsOn("dravnik/acks").empty()) << "made while publishing was off";

    publisher->acknowledged(record, "Тривога підтверджена, виїзд групи");
    ASSERT_EQ(link.payloadsOn("dravnik/acks").size(), 1U);
    EXPECT_NE(link.payloadsOn("dravnik/acks")[0].find(R"("operator":"Іван","disposition":1,)"), std::string::npos);
    link.confirmed(link.idOf("dravnik/acks", 0));

    // One unconfirmed when the connection breaks, one made while it is down:
    // both go out on the next connection, the confirmed one not again.
    publisher->acknowledged(record, "");
    link.become(LinkState::Lost);
    publisher->acknowledged(record, "");
    EXPECT_EQ(link.payloadsOn("dravnik/acks").size(), 2U);
    link.become(LinkState::Connected);
    EXPECT_EQ(link.payloadsOn("dravnik/acks").size(), 4U);
    link.confirmed(link.idOf("dravnik/acks", 2));
    link.confirmed(link.idOf("dravnik/acks", 3));
    link.become(LinkState::Lost);
    link.become(LinkState::Connected);
    EXPECT_EQ(link.payloadsOn("dravnik/acks").size(), 4U) << "nothing left to send";
}

TEST_F(PublisherTest, OneQueueIsOnTheWayAtATimeAndTheNewestFollowsItsConfirmation)
{
    switchOn();
    link.become(mqtt::LinkState::Connected);
    const std::string queueTopic = "dravnik/queue";
    publisher->queueChanged(R"({"count":1})");
    publisher->queueChanged(R"({"count":2})"); // the broker is slow: the first is not confirmed yet
    publisher->queueChanged(R"({"count":3})");
    EXPECT_EQ(link.payloadsOn(queueTopic), std::vector<std::string>{R"({"count":1})"});
    link.confirmed(link.idOf(queueTopic, 0));
    EXPECT_EQ(link.payloadsOn(queueTopic), (std::vector<std::string>{R"({"count":1})", R"({"count":3})"}));
    link.confirmed(link.idOf(queueTopic, 1));
    EXPECT_EQ(link.payloadsOn(queueTopic).size(), 2U) << "nothing newer to tell";

    // A connection lost with a queue on its way sends the newest on the next.
    publisher->queueChanged(R"({"count":4})");
    link.become(mqtt::LinkState::Lost);
    publisher->queueChanged(R"({"count":5})");
    link.become(mqtt::LinkState::Connected);
    EXPECT_EQ(link.payloadsOn(queueTopic).back(), R"({"count":5})");
}

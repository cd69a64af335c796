// The console publishing to a real Mosquitto broker, and a viewer seat
// showing what it publishes: order and content of the events, a broker
// that is away, a console killed and started again, the retained state
// topics and the last will, a refused password.
#include "console_fixture.h"
#include "mqtt/broker_settings.h"
#include "mqtt/mosquitto_link.h"
#include "mqtt/publisher.h"
#include "support/event_loop_wait.h"
#include "support/mosquitto_broker.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace dravnik;
using namespace dravnik::testing;

namespace {

const QByteArray kAck("\x06");

class MqttConsoleTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.start());
        listener.stateChanged.connect([this](mqtt::LinkState state, const std::string&) { listening = state; });
        listener.received.connect([this](const mqtt::MqttMessage& message) { received.push_back(message); });
        // A subscriber whose session the broker keeps, so it misses nothing
        // while the broker restarts.
        listener.start({.broker = mqtt::parseBrokerUrl(broker.url().toStdString()),
                        .clientId = "watcher",
                        .cleanSession = false,
                        .subscriptions = {"dravnik/#"}});
        ASSERT_TRUE(waitFor([this] { return listening == mqtt::LinkState::Connected; }));
    }

    void startPublishing(const QString& url)
    {
        if (!std::filesystem::exists(dir / "events.txt")) {
            dir.write("events.txt", "");
            dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n"); // вул. Садова 12
        }
        start({QStringLiteral("--mqtt"), url});
        connectTcp();
    }

    std::vector<QJsonObject> events() const
    {
        std::vector<QJsonObject> result;
        for (const mqtt::MqttMessage& message : received) {
            if (message.topic == "dravnik/events") {
                result.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object());
            }
        }
        return result;
    }
    bool eventsAtLeast(std::size_t count) const { return events().size() >= count; }
    std::vector<std::string> on(const std::string& topic) const
    {
        std::vector<std::string> payloads;
        for (const mqtt::MqttMessage& message : received) {
            if (message.topic == topic) {
                payloads.push_back(message.payload);
            }
        }
        return payloads;
    }
    std::vector<QString> journal() const
    {
        std::vector<QString> lines;
        for (const QString& line : QString::fromLatin1(QByteArray::fromStdString(dir.read("events.txt")))
                                       .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            lines.push_back(line);
        }
        return lines;
    }

    MosquittoBroker broker{dir / "broker"};
    mqtt::MosquittoLink listener;
    mqtt::LinkState listening = mqtt::LinkState::Off;
    std::vector<mqtt::MqttMessage> received;
};

} // namespace

TEST_F(MqttConsoleTest, EventsArriveInJournalOrderWithTheDocumentedFields)
{
    startPublishing(broker.url());
    for (const char* zone : {"001", "002", "003", "004", "005"}) {
        ASSERT_EQ(exchange(tcpPort, report(zone)), kAck);
    }
    ASSERT_TRUE(waitFor([this] { return eventsAtLeast(5); }));
    const std::vector<QString> lines = journal();
    ASSERT_EQ(lines.size(), 5U);
    const std::vector<QJsonObject> published = events();
    for (int i = 0; i < 5; ++i) {
        const QJsonObject& event = published[static_cast<std::size_t>(i)];
        EXPECT_EQ(event.value(QStringLiteral("line")).toString(), lines[static_cast<std::size_t>(i)]);
        EXPECT_EQ(event.value(QStringLiteral("number")).toInt(), i + 1);
        EXPECT_EQ(event.value(QStringLiteral("zone")).toString(), QStringLiteral("00%1").arg(i + 1));
    }
    const QJsonObject& first = published.front();
    EXPECT_EQ(first.value(QStringLiteral("port")).toString(), QStringLiteral("TCP"));
    EXPECT_EQ(first.value(QStringLiteral("object")).toString(), QStringLiteral("5555"));
    EXPECT_EQ(first.value(QStringLiteral("event")).toString(), QStringLiteral("E130"));
    EXPECT_EQ(first.value(QStringLiteral("text")).toString(), QStringLiteral("Тривога в зоні"));
    EXPECT_EQ(first.value(QStringLiteral("category")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("group")).toString(), QStringLiteral("01"));
    EXPECT_EQ(first.value(QStringLiteral("address")).toString(), QStringLiteral("вул. Садова 12"));
    EXPECT_TRUE(first.value(QStringLiteral("time")).toString().contains(QLatin1Char('T')));
    EXPECT_EQ(on("dravnik/status").front(), "online");

    // Confirmed by the broker: the desk's cursor and its file follow.
    EXPECT_TRUE(waitFor([this] { return console->get(QStringLiteral("MqttCursor")).toInt() == 5; }));
    EXPECT_EQ(console->get(QStringLiteral("MqttState")).toString(), QStringLiteral("підключено"));

    // A subscriber that comes later finds the object's state retained, once
    // the desk has published it.
    ASSERT_TRUE(waitFor([this] {
        const std::vector<std::string> states = on("dravnik/objects/5555");
        return !states.empty() && states.back().find(R"("zone":"005")") != std::string::npos;
    }));
    std::vector<mqtt::MqttMessage> late;
    mqtt::MosquittoLink newcomer;
    newcomer.received.connect([&late](const mqtt::MqttMessage& message) { late.push_back(message); });
    newcomer.start({.broker = mqtt::parseBrokerUrl(broker.url().toStdString()),
                    .clientId = "newcomer",
                    .subscriptions = {"dravnik/objects/+", "dravnik/status"}});
    ASSERT_TRUE(waitFor([&late] { return late.size() >= 2; }));
    for (const mqtt::MqttMessage& message : late) {
        EXPECT_TRUE(message.retain) << message.topic;
        if (message.topic == "dravnik/objects/5555") {
            const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
            EXPECT_EQ(state.value(QStringLiteral("last")).toObject().value(QStringLiteral("zone")).toString(),
                      QStringLiteral("005"));
        } else {
            EXPECT_EQ(message.topic, "dravnik/status");
            EXPECT_EQ(message.payload, "online");
        }
    }
}

TEST_F(MqttConsoleTest, PanelsAreAnsweredWhileTheBrokerIsAwayAndItGetsEverythingWhenBack)
{
    startPublishing(broker.url());
    ASSERT_EQ(exchange(tcpPort, report("001")), kAck);
    ASSERT_TRUE(waitFor([this] { return eventsAtLeast(1); }));

    broker.stop();
    EXPECT_TRUE(waitFor([this] { return panel(3) == QString::fromUtf8(mqtt::kLostWarning.data()); }));
    for (const char* zone : {"002", "003", "004"}) {
        EXPECT_EQ(exchange(tcpPort, report(zone)), kAck) << zone;
    }
    ASSERT_TRUE(broker.start());
    // A line confirmed just before the broker went may come twice, so the
    // wait is for four different lines, not four messages.
    const auto seen = [this] {
        std::vector<QString> lines;
        for (const QJsonObject& event : events()) {
            const QString line = event.value(QStringLiteral("line")).toString();
            if (lines.empty() || lines.back() != line) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    ASSERT_TRUE(waitFor([&seen] { return seen().size() >= 4; }, 30000));
    EXPECT_EQ(seen(), journal());
    EXPECT_TRUE(waitFor([this] { return panel(3).isEmpty(); }));
}

TEST_F(MqttConsoleTest, AConsoleKilledAndStartedAgainSkipsNothingAndItsWillSaysOffline)
{
    startPublishing(broker.url());
    ASSERT_EQ(exchange(tcpPort, report("001")), kAck);
    ASSERT_TRUE(waitFor([this] { return eventsAtLeast(1); }));
    console->process().kill();
    ASSERT_TRUE(waitFor([this] { return !on("dravnik/status").empty() && on("dravnik/status").back() == "offline"; }));

    // Journaled while nothing could be published, then killed again.
    broker.stop();
    startPublishing(broker.url());
    for (const char* zone : {"002", "003"}) {
        ASSERT_EQ(exchange(tcpPort, report(zone)), kAck);
    }
    console->process().kill();
    console->waitForExit();
    ASSERT_TRUE(broker.start());

    startPublishing(broker.url());
    ASSERT_TRUE(waitFor(
        [this] {
            const std::vector<QJsonObject> published = events();
            return !published.empty() && published.back().value(QStringLiteral("number")).toInt() == 3;
        },
        30000));
    const std::vector<QString> lines = journal();
    ASSERT_EQ(lines.size(), 3U);
    const std::vector<QJsonObject> published = events();
    EXPECT_EQ(published.back().value(QStringLiteral("line")).toString(), lines[2]);
    EXPECT_EQ(published.back().value(QStringLiteral("number")).toInt(), 3);
    for (const QString& line : lines) {
        EXPECT_TRUE(std::any_of(published.begin(), published.end(), [&line](const QJsonObject& event) {
            return event.value(QStringLiteral("line")).toString() == line;
        })) << line.toStdString();
    }
    EXPECT_TRUE(waitFor([this] { return on("dravnik/status").back() == "online"; }));
}

TEST_F(MqttConsoleTest, APasswordTheBrokerRefusesIsToldOnceAndNeverShown)
{
    MosquittoBroker guarded(dir / "guarded", MosquittoBroker::Account{"desk", "right"});
    ASSERT_TRUE(guarded.start());
    startPublishing(guarded.url(QStringLiteral("desk:wrong")));
    ASSERT_TRUE(
        waitFor([this] { return console->get(QStringLiteral("MqttState")).toString() == QStringLiteral("пароль не прийнято"); }));
    int told = 0;
    for (const QJsonObject& event : console->events()) {
        told += event.value(QStringLiteral("event")).toString() == QStringLiteral("message") ? 1 : 0;
        if (event.value(QStringLiteral("event")).toString() == QStringLiteral("message")) {
            EXPECT_EQ(event.value(QStringLiteral("text")).toString(), QString::fromUtf8(mqtt::kRefusedMessage.data()));
        }
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(console->get(QStringLiteral("Edit_MqttPassword.Text")).toString(), QStringLiteral("********"));
    for (const QJsonObject& event : console->events()) {
        EXPECT_FALSE(QJsonDocument(event).toJson().contains("wrong")); // the password is never printed
    }
    // Reports are answered all the same.
    EXPECT_EQ(exchange(tcpPort, report("001")), kAck);
}

TEST_F(MqttConsoleTest, TheViewerSeatShowsTheDesksReportAndCatchesUpOnWhatItMissed)
{
    startPublishing(broker.url());
    const TempDir seatFolder;
    const QStringList seatArguments{QStringLiteral("--viewer"), broker.url(),    QStringLiteral("--headless"),
                                    QStringLiteral("--client-id"), QStringLiteral("seat-1"),
                                    QStringLiteral("--workdir"), qPath(seatFolder.path())};
    auto seat = std::make_unique<HeadlessProcess>(QStringLiteral(DRAVNIK_BINARY), seatArguments, QProcessEnvironment());
    ASSERT_FALSE(seat->waitForEvent(QStringLiteral("ready"), 30000).isEmpty());
    ASSERT_FALSE(seat->waitFor([](const QJsonObject& event) {
                         return event.value(QStringLiteral("event")).toString() == QStringLiteral("status") &&
                                event.value(QStringLiteral("text")).toString() == QStringLiteral("MQTT: підключено");
                     }).isEmpty());

    ASSERT_EQ(exchange(tcpPort, report("001")), kAck);
    const QJsonObject deskRow = console->waitForEvent(QStringLiteral("row"));
    const QJsonObject seatRow = seat->waitForEvent(QStringLiteral("row"));
    ASSERT_FALSE(seatRow.isEmpty());
    const QJsonArray deskCells = deskRow.value(QStringLiteral("cells")).toArray();
    const QJsonArray seatCells = seatRow.value(QStringLiteral("cells")).toArray();
    ASSERT_EQ(seatCells.size(), deskCells.size());
    EXPECT_EQ(seatCells.at(0).toString(), journal().front().left(17)); // when it was journaled
    for (int cell = 1; cell < deskCells.size(); ++cell) {
        EXPECT_EQ(seatCells.at(cell), deskCells.at(cell)) << cell;
    }
    EXPECT_EQ(seatRow.value(QStringLiteral("colour")), deskRow.value(QStringLiteral("colour")));
    EXPECT_TRUE(std::any_of(seat->events().begin(), seat->events().end(), [](const QJsonObject& event) {
        return event.value(QStringLiteral("event")).toString() == QStringLiteral("sound");
    }));

    // Away while the desk reports on; back under the same name, it catches up.
    seat->terminate();
    ASSERT_EQ(seat->waitForExit(), 0);
    ASSERT_EQ(exchange(tcpPort, report("007")), kAck);
    EXPECT_TRUE(waitFor([this] { return console->get(QStringLiteral("MqttCursor")).toInt() == 2; }));
    seat = std::make_unique<HeadlessProcess>(QStringLiteral(DRAVNIK_BINARY), seatArguments, QProcessEnvironment());
    const QJsonObject caughtUp = seat->waitForEvent(QStringLiteral("row"), 30000);
    ASSERT_FALSE(caughtUp.isEmpty());
    EXPECT_EQ(caughtUp.value(QStringLiteral("cells")).toArray().at(5).toString(), QStringLiteral("007"));
}

TEST_F(MqttConsoleTest, TheWaitingAlarmsAreRetainedAsOneQueueInTheOrderToHandleThem)
{
    startPublishing(broker.url());
    const auto queue = [this] {
        const std::vector<std::string> published = on("dravnik/queue");
        return published.empty() ? QJsonArray()
                                 : QJsonDocument::fromJson(QByteArray::fromStdString(published.back()))
                                       .object()
                                       .value(QStringLiteral("alarms"))
                                       .toArray();
    };
    const auto first = [&queue] { return queue().at(0).toObject().value(QStringLiteral("event")).toString(); };
    ASSERT_EQ(exchange(tcpPort, QByteArray("5010 185555E13001003\x14", 21)), kAck);
    ASSERT_EQ(exchange(tcpPort, QByteArray("5010 185555E11001004\x14", 21)), kAck);
    ASSERT_TRUE(waitFor([&queue] { return queue().size() == 2; }));
    const QJsonObject fire = queue().at(0).toObject();
    EXPECT_EQ(fire.value(QStringLiteral("event")).toString(), QStringLiteral("E110: Пожежа"));
    EXPECT_EQ(fire.value(QStringLiteral("priority")).toInt(), 1);
    EXPECT_EQ(fire.value(QStringLiteral("object")).toString(), QStringLiteral("5555"));
    EXPECT_TRUE(fire.value(QStringLiteral("held_by")).isNull());
    EXPECT_EQ(fire.value(QStringLiteral("line")).toString(), journal()[1]);
    EXPECT_EQ(queue().at(1).toObject().value(QStringLiteral("priority")).toInt(), 2);

    // An administrator puts burglary first.
    dir.write("Priorities.txt", "alarm=1\r\nfire=2\r\n");
    EXPECT_TRUE(waitFor([&first] { return first() == QStringLiteral("E130: Тривога в зоні"); }));

    console->send(QStringLiteral("click BT_AckAll"));
    ASSERT_TRUE(waitFor([&queue] { return queue().isEmpty(); }));
    // A seat that comes later finds the queue as it stands, retained.
    std::vector<mqtt::MqttMessage> late;
    mqtt::MosquittoLink newcomer;
    newcomer.received.connect([&late](const mqtt::MqttMessage& message) { late.push_back(message); });
    newcomer.start({.broker = mqtt::parseBrokerUrl(broker.url().toStdString()),
                    .clientId = "newcomer",
                    .subscriptions = {"dravnik/queue"}});
    ASSERT_TRUE(waitFor([&late] { return !late.empty(); }));
    EXPECT_TRUE(late.front().retain);
    EXPECT_EQ(late.front().payload, R"({"alarms":[]})");
}

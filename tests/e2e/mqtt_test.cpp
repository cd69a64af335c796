// The console publishing to a real Mosquitto broker, and a viewer seat
// showing what it publishes: order and content of the events, a broker
// that is away, a console killed and started again, the retained state
// topics and the last will, a refused password.
#include "console_fixture.h"
#include "core/cp1251.h"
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
    // The alarms of the desk's queue as last published.
    QJsonArray lastQueue() const
    {
        const std::vector<std::string> published = on("dravnik/queue");
        return published.empty() ? QJsonArray()
                                 : QJsonDocument::fromJson(QByteArray::fromStdString(published.back()))
                                       .object()
                                       .value(QStringLiteral("alarms"))
                                       .toArray();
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
    const auto queue = [this] { return lastQueue(); };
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
    EXPECT_EQ(late.front().payload, R"({"count":0,"alarms":[]})");
}

namespace {

// An operator seat as the broker sees it: its own requests and the desk's replies to it.
struct RawSeat {
    RawSeat(const QString& url, const std::string& name) : name(name)
    {
        link.received.connect([this](const mqtt::MqttMessage& message) {
            replies.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object());
        });
        link.stateChanged.connect([this](mqtt::LinkState state, const std::string&) { this->state = state; });
        link.start({.broker = mqtt::parseBrokerUrl(url.toStdString()),
                    .clientId = name,
                    .will = mqtt::MqttMessage{"dravnik/seats/" + name + "/status", "offline", true},
                    .birth = mqtt::MqttMessage{"dravnik/seats/" + name + "/status", "online", true},
                    .subscriptions = {"dravnik/seats/" + name + "/reply"}});
        // A request asked before the seat is on the broker would go nowhere.
        connected = waitFor([this] { return this->state == mqtt::LinkState::Connected; }, 30000);
    }

    void ask(QJsonObject request)
    {
        request.insert(QStringLiteral("id"), ++asked);
        link.publish({"dravnik/seats/" + name + "/request",
                      QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(), false});
    }

    // The answer to the last request.
    QJsonObject answer()
    {
        const bool came = waitFor([this] {
            return !replies.empty() && replies.back().value(QStringLiteral("id")).toInt() == asked;
        }, 20000);
        return came ? replies.back() : QJsonObject{{QStringLiteral("error"), QStringLiteral("no answer")}};
    }

    std::string name;
    mqtt::MosquittoLink link;
    mqtt::LinkState state = mqtt::LinkState::Off;
    bool connected = false;
    std::vector<QJsonObject> replies;
    int asked = 0;
};

} // namespace

TEST_F(MqttConsoleTest, TwoSeatsShareTheQueueTheFirstToTakeAnAlarmHasItAndAnAcknowledgementCountsOnce)
{
    dir.write("events.txt", "");
    QByteArray said;
    addOperator(dir, QStringLiteral("Іван"), QStringLiteral("admin"), QStringLiteral("ivan-password-1"), said);
    addOperator(dir, QStringLiteral("Олена"), QStringLiteral("operator"), QStringLiteral("olena-password-2"), said);
    ASSERT_EQ(said.count("\n"), 2) << said.toStdString(); // both added
    start({QStringLiteral("--mqtt"), broker.url()});
    // The desk's own operator starts its inputs.
    console->send(QStringLiteral("login Іван ivan-password-1"));
    ASSERT_FALSE(console->waitForEvent(QStringLiteral("operator"), 30000).isEmpty());
    connectTcp();
    RawSeat first(broker.url(), "seat-1");
    RawSeat second(broker.url(), "seat-2");
    ASSERT_TRUE(first.connected && second.connected);
    const auto queue = [this] { return lastQueue(); };
    ASSERT_EQ(exchange(tcpPort, QByteArray("5010 185555E13001003\x14", 21)), kAck);
    ASSERT_TRUE(waitFor([&queue] { return queue().size() == 1; }));
    const QString line = queue().at(0).toObject().value(QStringLiteral("line")).toString();

    // Nobody signed in: refused. A wrong password: refused.
    first.ask({{QStringLiteral("action"), QStringLiteral("take")}, {QStringLiteral("line"), line}});
    EXPECT_EQ(first.answer().value(QStringLiteral("error")).toString(),
              QStringLiteral("На цьому місці ніхто не ввійшов"));
    first.ask({{QStringLiteral("action"), QStringLiteral("login")},
               {QStringLiteral("name"), QStringLiteral("Іван")},
               {QStringLiteral("password"), QStringLiteral("wrong")}});
    EXPECT_EQ(first.answer().value(QStringLiteral("error")).toString(), QStringLiteral("Невірне ім'я або пароль"));
    first.ask({{QStringLiteral("action"), QStringLiteral("login")},
               {QStringLiteral("name"), QStringLiteral("Іван")},
               {QStringLiteral("password"), QStringLiteral("ivan-password-1")}});
    EXPECT_TRUE(first.answer().value(QStringLiteral("ok")).toBool());
    second.ask({{QStringLiteral("action"), QStringLiteral("login")},
                {QStringLiteral("name"), QStringLiteral("Олена")},
                {QStringLiteral("password"), QStringLiteral("olena-password-2")}});
    EXPECT_EQ(second.answer().value(QStringLiteral("operator")).toString(), QStringLiteral("Олена"));

    // Both take it at once: one has it, the other is told who.
    const QJsonObject take{{QStringLiteral("action"), QStringLiteral("take")}, {QStringLiteral("line"), line}};
    QJsonObject asIvan = take;
    asIvan.insert(QStringLiteral("operator"), QStringLiteral("Іван"));
    QJsonObject asOlena = take;
    asOlena.insert(QStringLiteral("operator"), QStringLiteral("Олена"));
    first.ask(asIvan);
    second.ask(asOlena);
    const QJsonObject ivanGot = first.answer();
    const QJsonObject olenaGot = second.answer();
    ASSERT_NE(ivanGot.value(QStringLiteral("ok")).toBool(), olenaGot.value(QStringLiteral("ok")).toBool());
    RawSeat& winner = ivanGot.value(QStringLiteral("ok")).toBool() ? first : second;
    RawSeat& loser = &winner == &first ? second : first;
    const QString winnerName = &winner == &first ? QStringLiteral("Іван") : QStringLiteral("Олена");
    const QString loserName = &winner == &first ? QStringLiteral("Олена") : QStringLiteral("Іван");
    EXPECT_EQ((&loser == &first ? ivanGot : olenaGot).value(QStringLiteral("held_by")).toString(), winnerName);
    EXPECT_TRUE(waitFor([&] {
        return queue().at(0).toObject().value(QStringLiteral("held_by")).toString() == winnerName;
    }));

    // Acting in the other's name is refused and on record.
    loser.ask({{QStringLiteral("action"), QStringLiteral("ack")},
               {QStringLiteral("line"), line},
               {QStringLiteral("operator"), winnerName}});
    EXPECT_EQ(loser.answer().value(QStringLiteral("error")).toString(),
              QStringLiteral("Запит від імені іншого оператора"));

    winner.ask({{QStringLiteral("action"), QStringLiteral("ack")},
                {QStringLiteral("line"), line},
                {QStringLiteral("operator"), winnerName},
                {QStringLiteral("disposition"), 1},
                {QStringLiteral("comment"), QStringLiteral("сусіди підтвердили")}});
    EXPECT_TRUE(winner.answer().value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(waitFor([&queue] { return queue().isEmpty(); }));
    EXPECT_EQ(console->get(QStringLiteral("AwaitingCount")).toInt(), 0);
    const QString acks = QString::fromUtf8(QByteArray::fromStdString(dir.read("Acks.txt")));
    EXPECT_EQ(acks.count(QStringLiteral("\r\n")), 1) << acks.toStdString();
    // On record: the take, the refusal and the acknowledgement, each under its operator and seat.
    const std::string audit = dir.read("Audit.txt");
    for (const std::string& word : {std::string("Взято тривогу"), std::string("Відмовлено"),
                                    std::string("Підтвердження"), std::string("місце seat-")}) {
        EXPECT_NE(audit.find(dravnik::core::utf8ToCp1251(word)), std::string::npos) << word;
    }
    loser.ask({{QStringLiteral("action"), QStringLiteral("release")},
               {QStringLiteral("line"), line},
               {QStringLiteral("operator"), loserName}});
    EXPECT_FALSE(loser.answer().value(QStringLiteral("ok")).toBool());
}

TEST_F(MqttConsoleTest, HeadlessOperatorSeatsTakeAndAcknowledgeTheDesksAlarmsAndSeeWhoHoldsThem)
{
    std::filesystem::create_directory(dir / "Cards");
    dir.write("Cards/5555.ini", "[object]\nname=Склад\n[plan:alarm]\n1=Подзвонити власникові\n2=Викликати групу\n");
    startPublishing(broker.url());
    const TempDir seatFolder;
    const auto seatProcess = [&](const QString& name) {
        return std::make_unique<HeadlessProcess>(
            QStringLiteral(DRAVNIK_BINARY),
            QStringList{QStringLiteral("--seat"), broker.url(), QStringLiteral("--headless"),
                        QStringLiteral("--client-id"), name, QStringLiteral("--workdir"), qPath(seatFolder.path())},
            QProcessEnvironment());
    };
    auto first = seatProcess(QStringLiteral("seat-1"));
    auto second = seatProcess(QStringLiteral("seat-2"));
    for (HeadlessProcess* seat : {first.get(), second.get()}) {
        ASSERT_FALSE(seat->waitFor([](const QJsonObject& event) {
                             return event.value(QStringLiteral("event")).toString() == QStringLiteral("status") &&
                                    event.value(QStringLiteral("text")).toString() == QStringLiteral("MQTT: підключено");
                         }, 30000).isEmpty());
    }
    // A desk without operators takes a seat's operator by the name given.
    first->send(QStringLiteral("login Іван any"));
    second->send(QStringLiteral("login Олена any"));
    for (HeadlessProcess* seat : {first.get(), second.get()}) {
        ASSERT_FALSE(seat->waitForEvent(QStringLiteral("operator"), 30000).isEmpty());
    }

    ASSERT_EQ(exchange(tcpPort, report("001")), kAck);
    // The alarm's row and the queue come on topics of their own: either may be first.
    const auto seen = [](HeadlessProcess* seat, const QString& name, int count) {
        return seat->sawOrSees(
            [&](const QJsonObject& event) {
                return event.value(QStringLiteral("event")).toString() == name &&
                       (count < 0 || event.value(QStringLiteral("count")).toInt() == count);
            },
            30000);
    };
    for (HeadlessProcess* seat : {first.get(), second.get()}) {
        ASSERT_TRUE(seen(seat, QStringLiteral("row"), -1));
        ASSERT_TRUE(seen(seat, QStringLiteral("awaiting"), 1));
    }
    first->send(QStringLiteral("take 1"));
    const QJsonObject held = second->waitForEvent(QStringLiteral("held"));
    EXPECT_EQ(held.value(QStringLiteral("row")).toInt(), 1);
    EXPECT_EQ(held.value(QStringLiteral("by")).toString(), QStringLiteral("Іван"));
    second->send(QStringLiteral("take 1"));
    EXPECT_EQ(second->waitForEvent(QStringLiteral("error")).value(QStringLiteral("text")).toString(),
              QStringLiteral("Тривогу вже взяв Іван"));

    // The card and the plan's steps come from the desk, which keeps the steps done.
    first->send(QStringLiteral("card 5555"));
    const QJsonObject card = first->waitForEvent(QStringLiteral("card"));
    EXPECT_EQ(card.value(QStringLiteral("name")).toString(), QStringLiteral("Склад"));
    first->send(QStringLiteral("step 1 2"));
    const QJsonObject step = first->waitForEvent(QStringLiteral("step"));
    EXPECT_EQ(step.value(QStringLiteral("step")).toInt(), 2);
    EXPECT_EQ(step.value(QStringLiteral("text")).toString(), QStringLiteral("Викликати групу"));
    first->send(QStringLiteral("step 1 3"));
    EXPECT_EQ(first->waitForEvent(QStringLiteral("error")).value(QStringLiteral("text")).toString(),
              QStringLiteral("У плані немає кроку 3"));

    first->send(QStringLiteral("ack 1 0 перевірено"));
    for (HeadlessProcess* seat : {first.get(), second.get()}) {
        EXPECT_FALSE(seat->waitFor([](const QJsonObject& event) {
                             return event.value(QStringLiteral("event")).toString() == QStringLiteral("awaiting") &&
                                    event.value(QStringLiteral("count")).toInt() == 0;
                         }).isEmpty());
    }
    const QJsonObject acknowledged = console->waitForEvent(QStringLiteral("ack"));
    EXPECT_EQ(acknowledged.value(QStringLiteral("operator")).toString(), QStringLiteral("Іван"));
    // A desk without an action log keeps the steps in the acknowledgement's comment.
    EXPECT_TRUE(acknowledged.value(QStringLiteral("comment")).toString().startsWith(QStringLiteral("перевірено")));
    EXPECT_TRUE(acknowledged.value(QStringLiteral("comment")).toString().contains(QStringLiteral("кроки плану: 2 о ")))
        << acknowledged.value(QStringLiteral("comment")).toString().toStdString();
    EXPECT_EQ(console->get(QStringLiteral("AwaitingCount")).toInt(), 0);
    first->send(QStringLiteral("quit"));
    EXPECT_EQ(first->waitForExit(), 0);
}

TEST_F(MqttConsoleTest, HoldsAndSignInsOutliveADeskRestartAndASeatThatGoesLetsItsAlarmsGoAfterTheSetTime)
{
    startPublishing(broker.url());
    const auto holder = [this] {
        const QJsonArray alarms = lastQueue();
        return alarms.isEmpty() ? QJsonValue(QStringLiteral("<none>"))
                                : alarms.at(0).toObject().value(QStringLiteral("held_by"));
    };
    const TempDir seatFolder;
    HeadlessProcess seat(QStringLiteral(DRAVNIK_BINARY),
                         {QStringLiteral("--seat"), broker.url(), QStringLiteral("--headless"),
                          QStringLiteral("--client-id"), QStringLiteral("seat-1"), QStringLiteral("--workdir"),
                          qPath(seatFolder.path())},
                         QProcessEnvironment());
    ASSERT_FALSE(seat.waitFor([](const QJsonObject& event) {
                         return event.value(QStringLiteral("text")).toString() == QStringLiteral("MQTT: підключено");
                     }, 30000).isEmpty());
    seat.send(QStringLiteral("login Іван any"));
    ASSERT_FALSE(seat.waitForEvent(QStringLiteral("operator"), 30000).isEmpty());
    ASSERT_EQ(exchange(tcpPort, report("001")), kAck);
    ASSERT_TRUE(waitFor([&holder] { return holder().isNull(); }));
    ASSERT_FALSE(seat.waitForEvent(QStringLiteral("row"), 30000).isEmpty());
    // The row is marked once the queue has reached the seat too.
    ASSERT_TRUE(waitFor([&seat] {
        seat.send(QStringLiteral("take 1"));
        return !seat.waitForEvent(QStringLiteral("held"), 1000).isEmpty();
    }, 20000));
    ASSERT_TRUE(waitFor([&holder] { return holder() == QJsonValue(QStringLiteral("Іван")); }));

    // The desk killed and started again: the queue comes back with who holds what.
    console->process().kill();
    ASSERT_TRUE(console->process().waitForFinished(10000));
    const std::size_t before = on("dravnik/queue").size();
    start({QStringLiteral("--mqtt"), broker.url()});
    ASSERT_TRUE(waitFor([&] { return on("dravnik/queue").size() > before; }));
    EXPECT_EQ(holder(), QJsonValue(QStringLiteral("Іван")));
    // ... and the seat's operator is still signed in there: no new sign-in to go on.
    seat.send(QStringLiteral("release 1"));
    ASSERT_TRUE(waitFor([&holder] { return holder().isNull(); }));
    seat.send(QStringLiteral("take 1"));
    ASSERT_TRUE(waitFor([&holder] { return holder() == QJsonValue(QStringLiteral("Іван")); }));

    // The seat goes without a word: the broker tells the desk, which lets its alarm go after the set time.
    console->send(QStringLiteral("set Edit_SeatGone.Text 1"));
    seat.process().kill();
    ASSERT_TRUE(seat.process().waitForFinished(10000));
    EXPECT_TRUE(waitFor([&holder] { return holder().isNull(); }, 20000));
}

TEST_F(MqttConsoleTest, OperatorSeatsGoOnWhenTheBrokerIsRestartedHoldingWhatTheyHeld)
{
    startPublishing(broker.url());
    const TempDir seatFolder;
    HeadlessProcess seat(QStringLiteral(DRAVNIK_BINARY),
                         {QStringLiteral("--seat"), broker.url(), QStringLiteral("--headless"),
                          QStringLiteral("--client-id"), QStringLiteral("seat-1"), QStringLiteral("--workdir"),
                          qPath(seatFolder.path())},
                         QProcessEnvironment());
    const auto linkSays = [](const char* state) {
        return [text = QStringLiteral("MQTT: ") + QString::fromUtf8(state)](const QJsonObject& event) {
            return event.value(QStringLiteral("event")).toString() == QStringLiteral("status") &&
                   event.value(QStringLiteral("text")).toString() == text;
        };
    };
    ASSERT_FALSE(seat.waitFor(linkSays("підключено"), 30000).isEmpty());
    seat.send(QStringLiteral("login Іван any"));
    ASSERT_FALSE(seat.waitForEvent(QStringLiteral("operator"), 30000).isEmpty());
    ASSERT_EQ(exchange(tcpPort, report("001")), kAck);
    ASSERT_TRUE(waitFor([&seat] {
        seat.send(QStringLiteral("take 1"));
        return !seat.waitForEvent(QStringLiteral("held"), 1000).isEmpty();
    }, 20000));

    broker.stop();
    ASSERT_FALSE(seat.waitFor(linkSays("немає зв'язку"), 30000).isEmpty());
    EXPECT_EQ(exchange(tcpPort, report("002")), kAck) << "the panels are answered meanwhile";
    ASSERT_TRUE(broker.start());
    ASSERT_FALSE(seat.waitFor(linkSays("підключено"), 30000).isEmpty());
    ASSERT_TRUE(waitFor([this] { return panel(3).isEmpty(); }, 30000)) << "the desk is back on the broker too";

    // The hold stood, and the seat's operator acknowledges as before. A request
    // sent before the desk subscribed again is lost, and the seat says so: try until it lands.
    ASSERT_TRUE(waitFor([this] { return lastQueue().size() == 2; }));
    EXPECT_EQ(lastQueue().at(0).toObject().value(QStringLiteral("held_by")).toString(), QStringLiteral("Іван"));
    EXPECT_TRUE(waitFor([&seat] {
        seat.send(QStringLiteral("ack 1 0 після брокера"));
        return seat.sawOrSees(
            [](const QJsonObject& event) {
                return event.value(QStringLiteral("event")).toString() == QStringLiteral("awaiting") &&
                       event.value(QStringLiteral("count")).toInt() == 1;
            },
            3000);
    }, 30000));
    const QJsonObject acknowledged = console->waitForEvent(QStringLiteral("ack"));
    EXPECT_EQ(acknowledged.value(QStringLiteral("operator")).toString(), QStringLiteral("Іван"));
    EXPECT_EQ(acknowledged.value(QStringLiteral("comment")).toString(), QStringLiteral("після брокера"));
}

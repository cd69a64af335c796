#include "../network_fixture.h"
#include "../road_fixture.h"
#include "core/link_log.h"
#include "receivers/dc09/aes_cbc.h"
#include "receivers/dc09/message.h"
#include "receivers/dc09/receiver.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"
#include "support/dc09_messages.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;
using dravnik::testing::PanelClient;
using dravnik::testing::waitFor;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
const std::string kKeyHex = "2B7E151628AED2A6ABF7158809CF4F3C";

// A whole message as a panel sends it, LF to CR; encrypted when a key is given.
std::string message(std::string_view token, std::string_view sequence, std::string_view account, std::string_view data,
                    std::int64_t stamp = kNow, const std::string* key = nullptr)
{
    return dravnik::testing::dc09Message(token, sequence, account, data, {.stamp = stamp, .key = key});
}

QByteArray q(const std::string& bytes) { return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())); }

std::string ack(std::string_view sequence, std::string_view account)
{
    return receivers::frameDc09Message("\"ACK\"" + std::string(sequence) + "L0#" + std::string(account) + "[]");
}

class Dc09ReceiverTest : public dravnik::testing::RoadFixture, public ::testing::Test {
protected:
    Dc09ReceiverTest()
    {
        showTestEvents(true);
        receiver.setClock([this] { return now; });
        receiver.start(QHostAddress::LocalHost, 0);
    }

    std::unique_ptr<PanelClient> connectPanel()
    {
        auto panel = std::make_unique<PanelClient>(receiver.port());
        EXPECT_TRUE(panel->waitConnected());
        return panel;
    }

    // Sends the bytes and gives the `count` answers that came back for them.
    std::string exchange(PanelClient& panel, const std::string& bytes, int count = 1)
    {
        panel.send(q(bytes));
        return answers(panel, count);
    }
    // The next `count` answers (each ends in CR) on the connection.
    std::string answers(PanelClient& panel, int count)
    {
        EXPECT_TRUE(waitFor([&] {
            m_received += panel.socket().readAll();
            return m_received.count('\r') >= count;
        }));
        const std::string taken(m_received.constData(), static_cast<std::size_t>(m_received.size()));
        m_received.clear();
        return taken;
    }

    QByteArray datagramExchange(const std::string& bytes, const QHostAddress& from = QHostAddress::LocalHost)
    {
        QUdpSocket panel;
        panel.bind(from, 0);
        panel.writeDatagram(q(bytes), QHostAddress::LocalHost, receiver.port());
        if (!waitFor([&] { return panel.hasPendingDatagrams(); })) {
            return "no answer";
        }
        return panel.receiveDatagram().data();
    }

    std::int64_t now = kNow;
    std::vector<std::string> told;
    int countAtTick = 0;
    core::StatusWarnings warnings{status};
    receivers::SenderGate gate{warnings, dir / "Allowed.txt"};
    receivers::SiaKeyFile keys{warnings, dir / "SiaKeys.txt"};
    receivers::Dc09Receiver receiver{road, gate, keys, [this] { return countAtTick; },
                                     [this](const std::string& text) { told.push_back(text); }, dir.path()};

private:
    QByteArray m_received;
};

} // namespace

TEST_F(Dc09ReceiverTest, AnEventIsJournaledThenAcknowledgedAndShown)
{
    auto panel = connectPanel();
    EXPECT_EQ(exchange(*panel, message("ADM-CID", "0001", "1234", "#1234|1130 01 003")), ack("0001", "1234"));
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"09.12.25 18:30:05 SIA: 1234->E130->01->003"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"SIA 1234 E130: Тривога в зоні"}));
    EXPECT_EQ(log, (std::vector<std::string>{"reset 1234"}));

    // A link test keeps the object heard, with no line and no row.
    EXPECT_EQ(exchange(*panel, message("NULL", "0002", "1234", "")), ack("0002", "1234"));
    EXPECT_EQ(journal.lineCount(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"reset 1234", "reset 1234"}));
}

TEST_F(Dc09ReceiverTest, ManyMessagesOnOneConnectionInAnyCut)
{
    auto panel = connectPanel();
    // Two in one write, then one split over three writes.
    const std::string two = message("SIA-DCS", "0001", "1234", "#1234|Nri1/BA01") +
                            message("SIA-DCS", "0002", "1234", "#1234|Nri2/FA02");
    EXPECT_EQ(exchange(*panel, two, 2), ack("0001", "1234") + ack("0002", "1234"));
    const std::string split = message("SIA-DCS", "0003", "1234", "#1234|NOP0007");
    panel->send(q(split.substr(0, 5)));
    panel->send(q(split.substr(5, 20)));
    EXPECT_EQ(exchange(*panel, split.substr(25)), ack("0003", "1234"));

    // A panel keeps its connection for many messages.
    std::string expected;
    for (int i = 4; i < 104; ++i) {
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, "%04d", i);
        expected += ack(sequence, "1234");
        panel->send(q(message("SIA-DCS", sequence, "1234", "#1234|NRP")));
    }
    EXPECT_EQ(answers(*panel, 100), expected);
    EXPECT_EQ(journal.lineCount(), 103);
    EXPECT_EQ(receiver.openConnectionCount(), 1);
    EXPECT_EQ(journal.lines()[1], "09.12.25 18:30:05 SIA: 1234->E110->02->002");
    EXPECT_EQ(journal.lines()[2], "09.12.25 18:30:05 SIA: 1234->E401->00->007");
}

TEST_F(Dc09ReceiverTest, RefusedMessagesAreNotJournaled)
{
    auto panel = connectPanel();
    const std::string nak = receivers::dc09Nak(kNow);
    std::string wrongCrc = message("ADM-CID", "0001", "1234", "#1234|1130 01 003");
    wrongCrc.replace(1, 4, "0000");
    std::string wrongLength = message("ADM-CID", "0001", "1234", "#1234|1130 01 003");
    wrongLength.replace(5, 4, "0001");
    for (const std::string& bad : {wrongCrc, wrongLength, message("ADM-CID", "0001", "1234", "#1234|1130 01 003", kNow - 60)}) {
        EXPECT_EQ(exchange(*panel, bad), nak);
    }
    EXPECT_EQ(journal.lineCount(), 0);
    EXPECT_TRUE(panel->open());
}

TEST_F(Dc09ReceiverTest, AConnectionSendingOnlyBadCrcsIsClosedAfterAFewSecondsAndARefusedPanelStays)
{
    auto bad = connectPanel();
    auto late = connectPanel();
    std::string wrongCrc = message("ADM-CID", "0001", "1234", "#1234|1130 01 003");
    wrongCrc.replace(1, 4, "0000");
    // A well-made message refused for its time stamp is no failure of the link.
    const std::string stale = message("ADM-CID", "0001", "1234", "#1234|1130 01 003", kNow - 60);
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, &receiver, [&] {
        bad->send(q(wrongCrc + wrongCrc));
        late->send(q(stale));
    });
    sender.start(100);
    EXPECT_TRUE(waitFor([&] { return !bad->open(); }, 15000));
    EXPECT_GE(elapsed.elapsed(), receivers::FailureWatch::kHopelessAfterMs);
    sender.stop();
    EXPECT_TRUE(bad->receive(0).startsWith(q(receivers::dc09Nak(kNow)))) << "each was answered NAK meanwhile";
    EXPECT_TRUE(late->open());
    EXPECT_EQ(journal.lineCount(), 0);
}

TEST_F(Dc09ReceiverTest, EncryptedOverUdpWithTheKeyFileReadAtTheTickAfterItChanged)
{
    const std::string key = receivers::fromHex(kKeyHex).value();
    const std::string encrypted = message("ADM-CID", "0005", "5555", "#5555|1130 01 003", kNow, &key);

    // No key yet: NAK, nothing journaled, the operator told once.
    EXPECT_EQ(datagramExchange(encrypted), q(receivers::dc09Nak(kNow)));
    datagramExchange(message("NULL", "0006", "5555", "", kNow, &key));
    EXPECT_TRUE(waitFor([&] { return !told.empty(); }));
    EXPECT_EQ(told.size(), 1U);
    EXPECT_NE(told.front().find("5555"), std::string::npos);
    EXPECT_EQ(journal.lineCount(), 0);

    dir.write("SiaKeys.txt", "; keys\r\n5555 " + kKeyHex + "\r\n");
    keys.secondPassed();
    const QByteArray answer = datagramExchange(encrypted);
    ASSERT_TRUE(answer.startsWith(q("\n")));
    const std::string frame(answer.constData() + 1, static_cast<std::size_t>(answer.size()) - 2);
    const receivers::Dc09Parse parse = receivers::parseDc09Frame(frame);
    ASSERT_EQ(parse.fault, receivers::Dc09Fault::None) << frame;
    EXPECT_EQ(parse.header.token, "ACK");
    EXPECT_TRUE(parse.header.encrypted);
    EXPECT_EQ(parse.header.sequence, "0005");
    const std::string clear = receivers::aesCbcDecrypt(key, receivers::fromHex(parse.header.body).value());
    EXPECT_EQ(receivers::unpaddedBody(clear), "]" + receivers::formatDc09Timestamp(kNow));
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"09.12.25 18:30:05 SIA: 5555->E130->01->003"}));

    // The panel missed that ACK and sends again: acknowledged, journaled once.
    EXPECT_EQ(datagramExchange(message("ADM-CID", "0005", "5555", "#5555|1130 01 003", kNow, &key)).mid(9, 18),
              q("\"*ACK\"0005L0#5555["));
    EXPECT_EQ(journal.lineCount(), 1);
    EXPECT_EQ(rows().size(), 1U);
}

TEST_F(Dc09ReceiverTest, DatagramsArrivingTogetherAreJournaledTogetherAndEachAnsweredToItsSender)
{
    // Two panels send twenty each before the receiver reads any: the answers
    // of one turn's group must each go to the sender of its message.
    QUdpSocket panels[2];
    std::string expected[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_TRUE(panels[p].bind(QHostAddress::LocalHost, 0));
        const std::string account = p == 0 ? "1234" : "5678";
        for (int i = 1; i <= 20; ++i) {
            char sequence[8];
            std::snprintf(sequence, sizeof sequence, "%04d", i);
            panels[p].writeDatagram(q(message("SIA-DCS", sequence, account, "#" + account + "|NBA" + sequence)),
                                    QHostAddress::LocalHost, receiver.port());
            expected[p] += ack(sequence, account);
        }
    }
    std::string answered[2];
    ASSERT_TRUE(waitFor([&] {
        for (int p = 0; p < 2; ++p) {
            while (panels[p].hasPendingDatagrams()) {
                answered[p] += panels[p].receiveDatagram().data().toStdString();
            }
        }
        return answered[0].size() >= expected[0].size() && answered[1].size() >= expected[1].size();
    }));
    EXPECT_EQ(answered[0], expected[0]);
    EXPECT_EQ(answered[1], expected[1]);
    EXPECT_EQ(journal.lineCount(), 40);
}

TEST_F(Dc09ReceiverTest, NoAcknowledgementWithoutTheJournal)
{
    std::filesystem::remove(dir / "events.txt");
    auto panel = connectPanel();
    EXPECT_EQ(exchange(*panel, message("ADM-CID", "0001", "1234", "#1234|1130 01 003")), receivers::dc09Nak(kNow));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(panel->open());
}

TEST_F(Dc09ReceiverTest, ConnectionsAreCountedAndStopClosesThem)
{
    auto first = connectPanel();
    auto second = connectPanel();
    EXPECT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 2; }));
    receiver.stop();
    EXPECT_TRUE(first->waitClosed());
    EXPECT_TRUE(second->waitClosed());
    EXPECT_EQ(receiver.openConnectionCount(), 0);
    EXPECT_FALSE(receiver.isListening());
}

TEST_F(Dc09ReceiverTest, AcceptingResumesOnceTheProcessHasFileDescriptorsAgain)
{
    auto first = connectPanel();
    ASSERT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 1; }));
    auto [second, limitBit] =
        dravnik::testing::connectWithoutDescriptors(receiver.port(), [this] { return receiver.openConnectionCount(); });
    ASSERT_TRUE(limitBit) << "the limit did not bite; the test proves nothing";
    EXPECT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 2; }));
    EXPECT_EQ(exchange(*second, message("ADM-CID", "0001", "1234", "#1234|1130 01 003")), ack("0001", "1234"));
}

TEST_F(Dc09ReceiverTest, OnlyListedSendersAndAFloodFromOneAddressClosesItsOwnConnections)
{
    const QHostAddress stranger(QStringLiteral("127.0.0.2"));
    const std::string event = message("ADM-CID", "0001", "1234", "#1234|1130 01 003");
    dir.write("Allowed.txt", "127.0.0.1\r\n");
    gate.secondPassed();
    PanelClient refused(receiver.port(), stranger);
    EXPECT_TRUE(refused.waitClosed());
    QUdpSocket refusedUdp;
    ASSERT_TRUE(refusedUdp.bind(stranger, 0));
    refusedUdp.writeDatagram(q(event), QHostAddress::LocalHost, receiver.port());
    // Datagrams are read in order: the listed panel's answer comes after.
    EXPECT_EQ(datagramExchange(event), q(ack("0001", "1234")));
    EXPECT_FALSE(refusedUdp.hasPendingDatagrams());
    EXPECT_EQ(journal.lineCount(), 1);
    EXPECT_EQ(gate.refusedCount(), 2U);

    std::filesystem::remove(dir / "Allowed.txt");
    gate.secondPassed();
    auto [panels, flood, asExpected] = dravnik::testing::floodAtTheLimit(
        receiver.port(), 3, 5, [this] { return receiver.openConnectionCount(); },
        [this] { countAtTick = receivers::kConnectionLimit; });
    ASSERT_TRUE(asExpected);
    EXPECT_EQ(exchange(*panels[2], message("ADM-CID", "0002", "1234", "#1234|1130 01 004")), ack("0002", "1234"));
    EXPECT_EQ(receiver.openConnectionCount(), 3);
}

TEST_F(Dc09ReceiverTest, ARestartedDiallerIsJournaledEveryTimeARetryOnce)
{
    // A communicator reports, restarts 30 s and 60 s later and numbers from 0001 again,
    // on a new connection each time; a panel that missed an ACK sends the same bytes again.
    const std::vector<std::string> events = {"#1234|1130 01 003", "#1234|3130 01 003", "#1234|1401 01 002"};
    for (const std::int64_t later : {0, 30, 60}) {
        now = kNow + later;
        auto panel = connectPanel();
        for (std::size_t i = 0; i < events.size(); ++i) {
            const std::string sequence = "000" + std::to_string(i + 1);
            const std::string sent = message("ADM-CID", sequence, "1234", events[i], now);
            EXPECT_EQ(exchange(*panel, sent), ack(sequence, "1234"));
            EXPECT_EQ(exchange(*panel, sent), ack(sequence, "1234")) << "the retry";
        }
    }
    EXPECT_EQ(journal.lineCount(), 9);
    EXPECT_EQ(rows().size(), 9U);
}

TEST_F(Dc09ReceiverTest, RecentMessagesAreKnownAfterARestart)
{
    const std::string key = receivers::fromHex(kKeyHex).value();
    dir.write("SiaKeys.txt", "5555 " + kKeyHex + "\r\n");
    keys.secondPassed();
    const std::string encrypted = message("ADM-CID", "0005", "5555", "#5555|1130 01 003", kNow - 5, &key);
    EXPECT_EQ(datagramExchange(encrypted).mid(9, 18), q("\"*ACK\"0005L0#5555["));
    ASSERT_EQ(journal.lineCount(), 1);

    // The console restarts; the message comes again with another sequence (it travels in clear).
    receiver.stop();
    receivers::Dc09Receiver restarted{road, gate, keys, [] { return 0; }, [](const std::string&) {}, dir.path()};
    restarted.setClock([this] { return now + 10; });
    restarted.start(QHostAddress::LocalHost, 0);
    const receivers::Dc09Parse parse =
        receivers::parseDc09Frame(std::string_view(encrypted).substr(1, encrypted.size() - 2));
    const std::string replay = receivers::frameDc09Message("\"*ADM-CID\"0077L0#5555[" + parse.header.body);
    QUdpSocket panel;
    panel.bind(QHostAddress::LocalHost, 0);
    panel.writeDatagram(q(replay), QHostAddress::LocalHost, restarted.port());
    ASSERT_TRUE(waitFor([&] { return panel.hasPendingDatagrams(); }));
    EXPECT_EQ(panel.receiveDatagram().data().mid(9, 18), q("\"*ACK\"0077L0#5555["));
    EXPECT_EQ(journal.lineCount(), 1);
}

TEST_F(Dc09ReceiverTest, LinksAreKeptBeforeTheAnswerAndShown)
{
    core::LinkLog links(dir / "Links.txt");
    road.keepLinksIn(links);
    auto panel = connectPanel();
    // An Ajax hub: the photos of a verification in the [V...] block.
    const std::string sent = message(
        "ADM-CID", "0086", "1234",
        "#1234|1130 02 001][Vhttps://ajax-sample.com/first_photo.jpg,https://ajax-sample.com/second_photo.jpg");
    EXPECT_EQ(exchange(*panel, sent), ack("0086", "1234"));
    const std::vector<std::string> photos = {"https://ajax-sample.com/first_photo.jpg",
                                             "https://ajax-sample.com/second_photo.jpg"};
    EXPECT_EQ(dir.read("Links.txt"), "09.12.25 18:30:05 SIA: 1234->E130->02->001 " + photos[0] + " " + photos[1] + "\r\n");
    EXPECT_EQ(links.linksOf("09.12.25 18:30:05 SIA: 1234->E130->02->001"), photos);
    EXPECT_EQ(table.links(1), photos);
}

#include "network_fixture.h"
#include "receivers/tcp_receiver.h"
#include "road_fixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;
using receivers::ReportOutcome;
using dravnik::testing::PanelClient;
using dravnik::testing::waitFor;

namespace {

const QByteArray kReport12 = "5010 180012E13001005\x14";
const QByteArray kReport34 = "5010 180034E13001005\x14";

class TcpReceiverTest : public dravnik::testing::RoadFixture, public ::testing::Test {
protected:
    TcpReceiverTest()
    {
        showTestEvents(true);
        receiver.start(QHostAddress::LocalHost, 0);
        QObject::connect(&receiver, &receivers::TcpReceiver::frameHandled, &receiver,
                         [this](ReportOutcome outcome) { outcomes.push_back(outcome); });
    }

    std::unique_ptr<PanelClient> connectPanel()
    {
        auto panel = std::make_unique<PanelClient>(receiver.port());
        EXPECT_TRUE(panel->waitConnected());
        return panel;
    }
    // Writes and waits until the receiver has handled one more read.
    void sendAndWaitHandled(PanelClient& panel, const QByteArray& bytes)
    {
        const std::size_t before = outcomes.size();
        panel.send(bytes);
        EXPECT_TRUE(waitFor([&] { return outcomes.size() > before; })) << bytes.toStdString();
    }

    int countAtTick = 0;
    core::StatusWarnings warnings{status};
    receivers::SenderGate gate{warnings, dir / "Allowed.txt"};
    receivers::TcpReceiver receiver{road, gate, [this] { return countAtTick; }};
    std::vector<ReportOutcome> outcomes;
};

} // namespace

TEST_F(TcpReceiverTest, EachPanelGetsItsOwnReplyBytesAfterTheJournalLine)
{
    arm(0, "0034");
    auto plain = connectPanel();
    auto polled = connectPanel();

    polled->send(kReport34);
    EXPECT_EQ(polled->receive(2), QByteArray("\x07\x00", 2));
    plain->send(kReport12);
    EXPECT_EQ(plain->receive(1), QByteArray("\x06"));

    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(journal.lines().at(0).substr(17), " TCP: 0034->E130->01->005");
    EXPECT_EQ(journal.lines().at(1).substr(17), " TCP: 0012->E130->01->005");
    EXPECT_EQ(rows(), (std::vector<std::string>{"TCP 0034 E130: Тривога в зоні",
                                                "SRV 0034 E6AA: Передано команду опитування",
                                                "TCP 0012 E130: Тривога в зоні"}));
    EXPECT_FALSE(armed(0));
    EXPECT_EQ(log, (std::vector<std::string>{"reset 0034", "reset 0012"}));
}

TEST_F(TcpReceiverTest, EveryFrameOfTheStreamIsAnsweredOnItsOwnInOrder)
{
    const QByteArray heartbeat = "1011           @    \x14";
    struct Case {
        const char* what;
        std::vector<QByteArray> writes; // 50 ms apart
        QByteArray answers;
        int journaled;
    };
    const std::vector<Case> cases = {
        {"two reports in one write", {kReport12 + kReport12}, "\x06\x06", 2},
        {"two reports and a heartbeat", {kReport12 + heartbeat + kReport12}, "\x06\x06\x06", 2},
        {"a heartbeat alone", {heartbeat}, "\x06", 0},
        {"a report in two writes", {kReport12.left(20), kReport12.mid(20)}, "\x06", 1},
        {"a report in 7-byte pieces", {kReport12.left(7), kReport12.mid(7, 7), kReport12.mid(14)}, "\x06", 1},
        {"a report ending in CR LF", {kReport12.left(20) + "\r\n"}, "\x06", 1},
        {"garbage, then a report", {"garbage without end", kReport12}, "\x06", 1},
        {"garbage and a report in one write", {"xx51" + kReport12}, "\x06", 1},
        {"21 characters, no event message", {"1" + kReport12.mid(1)}, "", 0},
        {"a report ending in a dollar in two writes", {kReport12.left(12), kReport12.mid(12, 8) + "$"}, "\x06", 1},
    };
    for (const Case& c : cases) {
        auto panel = connectPanel();
        const int linesBefore = journal.JournalLineCount();
        for (const QByteArray& bytes : c.writes) {
            panel->send(bytes);
            QTest::qWait(50);
        }
        // Anything answered before arrives ahead of this report's ACK.
        panel->send(kReport34);
        const QByteArray expected = c.answers + "\x06";
        EXPECT_EQ(panel->receive(static_cast<int>(expected.size())), expected) << c.what;
        ASSERT_TRUE(waitFor([&] { return journal.JournalLineCount() == linesBefore + c.journaled + 1; })) << c.what;
        EXPECT_TRUE(panel->open()) << c.what;
    }
    EXPECT_EQ(receiver.heartbeatCount(), 2);
}

TEST_F(TcpReceiverTest, APipelinedSenderHasEveryReportJournaledAndAnsweredInOrder)
{
    arm(0, "0034");
    auto panel = connectPanel();
    QByteArray stream;
    constexpr int kReports = 300;
    for (int zone = 1; zone <= kReports; ++zone) {
        stream += QByteArray("5010 180012E13001") + QByteArray::number(zone).rightJustified(3, '0') + "\x14";
        if (zone == 150) {
            stream += kReport34 + kReport34; // the command answers the first of them only
        }
    }
    panel->send(stream);

    QByteArray expected(kReports + 2, '\x06');
    expected.replace(150, 1, QByteArray("\x07\x00", 2));
    EXPECT_EQ(panel->receive(static_cast<int>(expected.size())), expected);
    ASSERT_EQ(journal.lineCount(), kReports + 2);
    for (int zone = 1, line = 0; zone <= kReports; ++zone, ++line) {
        line += zone == 151 ? 2 : 0;
        EXPECT_EQ(journal.lines()[static_cast<std::size_t>(line)].substr(17),
                  " TCP: 0012->E130->01->" + QByteArray::number(zone).rightJustified(3, '0').toStdString());
    }
    EXPECT_FALSE(armed(0));
}

TEST_F(TcpReceiverTest, APipeliningSenderThatHangsUpMidwayEndsOnlyItsOwnStream)
{
    for (int round = 0; round < 5; ++round) {
        auto quitter = connectPanel();
        QByteArray stream;
        for (int i = 0; i < 2000; ++i) {
            stream += kReport12;
        }
        const int before = journal.JournalLineCount();
        quitter->send(stream);
        ASSERT_TRUE(waitFor([&] { return journal.JournalLineCount() > before; })) << round;
        quitter->socket().abort();
    }
    auto panel = connectPanel();
    panel->send(kReport34);
    EXPECT_EQ(panel->receive(1), QByteArray("\x06"));
    EXPECT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 1; }));
}

TEST_F(TcpReceiverTest, AReportAfterALongRunWithoutTerminatorIsAccepted)
{
    auto panel = connectPanel();
    panel->send(QByteArray(100000, '1'));
    panel->send(kReport12);
    EXPECT_EQ(panel->receive(1), QByteArray("\x06"));
    EXPECT_EQ(journal.JournalLineCount(), 1);
}

TEST_F(TcpReceiverTest, AFailedReportClosesOnlyItsOwnConnection)
{
    auto failing = connectPanel();
    auto other = connectPanel();
    std::filesystem::remove(dir / "events.txt");

    failing->send(kReport12);
    EXPECT_TRUE(failing->waitClosed());
    EXPECT_TRUE(failing->receive(0).isEmpty());
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 1; }));

    dir.write("events.txt", "");
    other->send(kReport34);
    EXPECT_EQ(other->receive(1), QByteArray("\x06"));
}

TEST_F(TcpReceiverTest, AConnectionStreamingGarbageDoesNotStallAnotherPanel)
{
    auto streaming = connectPanel();
    auto panel = connectPanel();
    const QByteArray chunk(256 * 1024, 'x');
    qint64 streamed = 0;
    auto keepStreaming = [&] {
        while (streaming->socket().bytesToWrite() < chunk.size()) {
            streaming->socket().write(chunk);
            streamed += chunk.size();
        }
    };

    keepStreaming();
    ASSERT_TRUE(waitFor([&] {
        keepStreaming();
        return streamed > 32 * 1024 * 1024;
    }));
    panel->send(kReport12);
    EXPECT_TRUE(waitFor([&] {
        keepStreaming();
        return panel->receive(0).size() == 1;
    }));
    EXPECT_EQ(panel->receive(1), QByteArray("\x06"));
    EXPECT_TRUE(streaming->open());
    EXPECT_EQ(journal.JournalLineCount(), 1);
}

TEST_F(TcpReceiverTest, ASenderKeepsToItsCapAndANewcomerClosesItsOwnOldest)
{
    receiver.setSourceCap(3);
    PanelClient other(receiver.port(), QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(other.waitConnected());
    std::vector<std::unique_ptr<PanelClient>> own;
    for (int i = 0; i < 5; ++i) {
        own.push_back(std::make_unique<PanelClient>(receiver.port(), QHostAddress(QStringLiteral("127.0.0.2"))));
        ASSERT_TRUE(own.back()->waitConnected());
        ASSERT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 1 + std::min(i + 1, 3); }));
    }
    EXPECT_TRUE(own[0]->waitClosed());
    EXPECT_TRUE(own[1]->waitClosed());
    own[4]->send(kReport12);
    EXPECT_EQ(own[4]->receive(1), QByteArray("\x06"));
    other.send(kReport34);
    EXPECT_EQ(other.receive(1), QByteArray("\x06"));
    EXPECT_TRUE(own[2]->open());
}

TEST_F(TcpReceiverTest, AConnectionSendingNothingButJunkIsClosedAfterAFewSeconds)
{
    auto junk = connectPanel();
    auto panel = connectPanel();
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, &receiver, [&] {
        junk->send("5 not a report\r");
        panel->send(kReport12);
    });
    sender.start(100);
    EXPECT_TRUE(waitFor([&] { return !junk->open(); }, 15000));
    EXPECT_GE(elapsed.elapsed(), receivers::FailureWatch::kHopelessAfterMs);
    sender.stop();
    EXPECT_TRUE(panel->open()) << "a panel whose reports pass stays";
    EXPECT_GT(journal.JournalLineCount(), 40);
}

TEST_F(TcpReceiverTest, APanelClosingItsConnectionEndsItQuietly)
{
    auto panel = connectPanel();
    ASSERT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 1; }));
    panel->socket().disconnectFromHost();
    EXPECT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 0; }));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(rows().empty());
}

TEST_F(TcpReceiverTest, StopClosesEveryConnectionAndAStartListensAgain)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::vector<std::unique_ptr<PanelClient>> panels;
        for (int i = 0; i < 3; ++i) {
            panels.push_back(connectPanel());
        }
        ASSERT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 3; }));

        receiver.stop();
        EXPECT_FALSE(receiver.isListening());
        EXPECT_EQ(receiver.openConnectionCount(), 0);
        for (auto& panel : panels) {
            EXPECT_TRUE(panel->waitClosed()) << cycle;
        }

        receiver.start(QHostAddress::LocalHost, 0);
        auto panel = connectPanel();
        panel->send(kReport12);
        EXPECT_EQ(panel->receive(1), QByteArray("\x06")) << cycle;
    }
}

TEST_F(TcpReceiverTest, AcceptingResumesOnceTheProcessHasFileDescriptorsAgain)
{
    auto first = connectPanel();
    ASSERT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 1; }));
    auto [second, limitBit] =
        dravnik::testing::connectWithoutDescriptors(receiver.port(), [this] { return receiver.openConnectionCount(); });
    ASSERT_TRUE(limitBit) << "the limit did not bite; the test proves nothing";
    EXPECT_TRUE(waitFor([&] { return receiver.openConnectionCount() == 2; }));
    second->send(kReport12);
    EXPECT_EQ(second->receive(1), QByteArray("\x06"));
}

TEST_F(TcpReceiverTest, OnlyListedSendersReachTheRoadAndAnEditClosesOneAtItsNextWrite)
{
    dir.write("Allowed.txt", "127.0.0.1\r\n127.0.0.3 ; the gatehouse\r\n");
    gate.secondPassed();
    auto listed = connectPanel();
    PanelClient stranger(receiver.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(stranger.waitClosed());
    listed->send(kReport12);
    EXPECT_EQ(listed->receive(1), QByteArray("\x06"));

    dir.write("Allowed.txt", "127.0.0.2\r\n");

    gate.secondPassed();
    listed->send(kReport34);
    EXPECT_TRUE(listed->waitClosed());
    EXPECT_EQ(listed->receive(0), QByteArray("\x06")) << "the report after the edit is not answered";
    PanelClient welcome(receiver.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(welcome.waitConnected());
    welcome.send(kReport34);
    EXPECT_EQ(welcome.receive(1), QByteArray("\x06"));

    EXPECT_EQ(journal.JournalLineCount(), 2);
    EXPECT_EQ(outcomes, std::vector<ReportOutcome>(2, ReportOutcome::Accepted));
    EXPECT_EQ(gate.refusedCount(), 2U);
}

TEST_F(TcpReceiverTest, AnIpv6SenderIsListedLikeAnyOther)
{
    receivers::TcpReceiver overIpv6{road, gate, [] { return 0; }};
    try {
        overIpv6.start(QHostAddress::LocalHostIPv6, 0);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
    }
    dir.write("Allowed.txt", "2001:db8::/32\r\n127.0.0.0/8\r\n");
    gate.secondPassed();
    PanelClient stranger(overIpv6.port(), {}, QHostAddress::LocalHostIPv6);
    EXPECT_TRUE(stranger.waitClosed());

    dir.write("Allowed.txt", "2001:db8::/32\r\n::1/128\r\n");

    gate.secondPassed();
    PanelClient panel(overIpv6.port(), {}, QHostAddress::LocalHostIPv6);
    ASSERT_TRUE(panel.waitConnected());
    panel.send(kReport12);
    EXPECT_EQ(panel.receive(1), QByteArray("\x06"));
    EXPECT_EQ(journal.JournalLineCount(), 1);
}

TEST_F(TcpReceiverTest, AtTheLimitAFloodFromOneAddressClosesItsOwnConnections)
{
    auto [panels, flood, asExpected] = dravnik::testing::floodAtTheLimit(
        receiver.port(), 5, 20, [this] { return receiver.openConnectionCount(); },
        [this] { countAtTick = receivers::kConnectionLimit; });
    ASSERT_TRUE(asExpected);
    EXPECT_TRUE(flood.back()->open());
    EXPECT_EQ(receiver.openConnectionCount(), 5);
    for (std::size_t i = 1; i < panels.size(); ++i) {
        ASSERT_TRUE(panels[i]->open()) << i;
        panels[i]->send(kReport12);
        EXPECT_EQ(panels[i]->receive(1), QByteArray("\x06")) << i;
    }
}

#include "network_fixture.h"
#include "receivers/udp_receiver.h"
#include "road_fixture.h"

#include <QNetworkDatagram>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;
using receivers::ReportOutcome;
using dravnik::testing::waitFor;

namespace {

const QByteArray kEvent = dravnik::testing::bytesOf(dravnik::testing::kEventDatagram);

class UdpReceiverTest : public dravnik::testing::RoadFixture, public ::testing::Test {
protected:
    UdpReceiverTest()
    {
        receiver.start(0);
        panel.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&receiver, &receivers::UdpReceiver::datagramHandled, &receiver,
                         [this](ReportOutcome outcome) { outcomes.push_back(outcome); });
    }

    void send(const QByteArray& bytes) { panel.writeDatagram(bytes, QHostAddress::LocalHost, receiver.port()); }
    bool waitHandled(std::size_t count)
    {
        return waitFor([&] { return outcomes.size() >= count; });
    }
    // The first answer the panel receives.
    QByteArray answer()
    {
        if (!waitFor([&] { return panel.hasPendingDatagrams(); })) {
            return "no answer";
        }
        return panel.receiveDatagram().data();
    }

    core::StatusWarnings warnings{status};
    receivers::SenderGate gate{warnings, dir / "Allowed.txt"};
    receivers::UdpReceiver receiver{road, gate};
    QUdpSocket panel;
    std::vector<ReportOutcome> outcomes;
};

} // namespace

TEST_F(UdpReceiverTest, AnEventDatagramIsJournaledShownAndAnsweredOk)
{
    send(kEvent);
    EXPECT_EQ(answer(), "OK");
    EXPECT_EQ(journal.lines().at(0).substr(17), " GRF: 0012->E130->01->005");
    EXPECT_EQ(rows(), std::vector<std::string>{"GRF 0012 E130: Тривога в зоні"});
    EXPECT_EQ(log, std::vector<std::string>{"reset 0012"});
}

TEST_F(UdpReceiverTest, DatagramsOfAnyOtherSizeAreDroppedUnanswered)
{
    // 65507 bytes is the most one IPv4 datagram can carry.
    const int sizes[] = {0, 15, 17, 8193, 65507};
    for (const int size : sizes) {
        send(QByteArray(size, '\x01'));
    }
    ASSERT_TRUE(waitHandled(std::size(sizes)));
    EXPECT_EQ(outcomes, std::vector<ReportOutcome>(std::size(sizes), ReportOutcome::NotReport));

    // An answer to any of them would arrive ahead of this one.
    send(kEvent);
    EXPECT_EQ(answer(), "OK");
    EXPECT_FALSE(panel.hasPendingDatagrams());
    EXPECT_EQ(journal.JournalLineCount(), 1);
}

TEST_F(UdpReceiverTest, DatagramsArrivingWhileOthersAreHandledAreAllAnswered)
{
    // Several panels at once: datagrams keep arriving while earlier ones are
    // journaled. Only a sender on a thread of its own can make them arrive
    // during the handling; a receiver that lost track of its socket goes deaf.
    constexpr int kTotal = 2000;
    constexpr int kInFlight = 4;
    std::atomic<int> answered = 0;
    std::atomic<bool> done = false;
    std::thread panels([&, port = receiver.port()] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const timeval timeout{10, 0}; // a deaf receiver
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        int sent = 0;
        char reply[16];
        while (answered < kTotal) {
            while (sent < kTotal && sent - answered < kInFlight) {
                ::send(fd, kEvent.constData(), static_cast<std::size_t>(kEvent.size()), 0);
                ++sent;
            }
            if (::recv(fd, reply, sizeof reply, 0) != 2) {
                break;
            }
            ++answered;
        }
        ::close(fd);
        done = true;
    });
    const bool finished = waitFor([&] { return done.load(); }, 120000);
    panels.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(answered, kTotal);
    EXPECT_EQ(journal.JournalLineCount(), kTotal);
}

TEST_F(UdpReceiverTest, ADatagramMeetingABusyRoadGetsNoAnswer)
{
    ASSERT_TRUE(guard.tryAcquire());
    send(kEvent);
    ASSERT_TRUE(waitHandled(1));
    EXPECT_EQ(outcomes.back(), ReportOutcome::Busy);
    guard.release();

    send(kEvent);
    EXPECT_EQ(answer(), "OK");
    EXPECT_FALSE(panel.hasPendingDatagrams());
    EXPECT_EQ(journal.JournalLineCount(), 1);
}

TEST_F(UdpReceiverTest, EveryStartBindsTheGivenPortAndAPortInUseIsRefused)
{
    const quint16 first = receiver.port();
    const quint16 next = dravnik::testing::freeUdpPort();
    receiver.start(next);
    EXPECT_EQ(receiver.port(), next);
    send(kEvent);
    EXPECT_EQ(answer(), "OK");

    receiver.stop();
    EXPECT_FALSE(receiver.isBound());
    // Even a program willing to share must not split the panels' datagrams with us.
    QUdpSocket other;
    ASSERT_TRUE(
        other.bind(QHostAddress::AnyIPv4, first, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    try {
        receiver.start(first);
        FAIL() << "bound a port in use";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
    }
    EXPECT_FALSE(receiver.isBound());
}

TEST_F(UdpReceiverTest, ADatagramFromASenderOffTheListIsDroppedUnanswered)
{
    dir.write("Allowed.txt", "; the panels of the yard\r\n127.0.0.1\r\n");
    gate.secondPassed();
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    stranger.writeDatagram(kEvent, QHostAddress::LocalHost, receiver.port());
    // Datagrams are read in order: the listed panel's answer comes after the
    // stranger's datagram was dealt with.
    send(kEvent);
    EXPECT_EQ(answer(), "OK");
    EXPECT_FALSE(stranger.hasPendingDatagrams());
    EXPECT_EQ(journal.JournalLineCount(), 1);
    EXPECT_EQ(outcomes, std::vector<ReportOutcome>{ReportOutcome::Accepted});
    EXPECT_EQ(gate.refusedCount(), 1U);

    dir.write("Allowed.txt", "127.0.0.2\r\n");

    gate.secondPassed();
    stranger.writeDatagram(kEvent, QHostAddress::LocalHost, receiver.port());
    EXPECT_TRUE(waitFor([&] { return stranger.hasPendingDatagrams(); }));
    EXPECT_EQ(stranger.receiveDatagram().data(), "OK");
}

#include "sim_process.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <vector>

using namespace dravnik::testing;

namespace {

// The console's UDP input reduced to its wire: answers "OK" to every datagram,
// or stays silent.
class DatagramServer final {
public:
    explicit DatagramServer(bool answer)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this, answer] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                m_datagrams.push_back(datagram.data());
                if (answer) {
                    m_socket.writeDatagram(datagram.makeReply("OK"));
                }
            }
        });
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_socket.localPort()); }
    const std::vector<QByteArray>& datagrams() const { return m_datagrams; }

private:
    QUdpSocket m_socket;
    std::vector<QByteArray> m_datagrams;
};

} // namespace

TEST(SimUdp, DatagramsAnsweredOk)
{
    DatagramServer console(true);
    const SimRun run = runSim({QStringLiteral("udp"), console.address(), QStringLiteral("--connections"), QStringLiteral("2"),
                               QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--account"),
                               QStringLiteral("0012"), QStringLiteral("--event"), QStringLiteral("R130"),
                               QStringLiteral("--zone"), QStringLiteral("00A"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject summary = run.summary();
    EXPECT_EQ(summary[QStringLiteral("mode")].toString(), QStringLiteral("udp"));
    EXPECT_EQ(summary[QStringLiteral("acknowledged")].toInt(), 4);
    ASSERT_EQ(console.datagrams().size(), 4u);
    EXPECT_EQ(console.datagrams().front(), QByteArray("\0\0\1\2\0\0\3\1\3\0\0\1\0\0\x0A\0", 16));
}

TEST(SimUdp, UnansweredDatagramsFailTheRun)
{
    DatagramServer console(false);
    const SimRun run = runSim({QStringLiteral("udp"), console.address(), QStringLiteral("--count"), QStringLiteral("2"),
                               QStringLiteral("--timeout"), QStringLiteral("150"), QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.summary()[QStringLiteral("unanswered")].toInt(), 2);
    EXPECT_EQ(console.datagrams().size(), 2u);
}

#include "console_fixture.h"
#include "receivers/hex_text.h"
#include "support/dc09_messages.h"
#include "support/event_loop_wait.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

using dravnik::testing::exchange;
using dravnik::testing::report;

namespace {

QHostAddress loopback(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }

// A DC-09 Contact ID event of the account, stamped now, encrypted when a key is given.
QByteArray dc09Event(std::string_view sequence, std::string_view account, const std::string* key = nullptr)
{
    const std::string data = "#" + std::string(account) + "|1130 01 003";
    return QByteArray::fromStdString(dravnik::testing::dc09Message(
        "ADM-CID", sequence, account, data, {.fields = "R1L1", .stamp = QDateTime::currentSecsSinceEpoch(), .key = key}));
}

// The event datagram of object 0012.
const QByteArray kDatagram("\x00\x00\x01\x02\x00\x00\x01\x01\x03\x00\x00\x01\x00\x00\x05\x00", 16);

class SenderTest : public dravnik::testing::ConsoleTest {
protected:
    SenderTest() { dir.write("events.txt", ""); }

    void connectServers()
    {
        udpPort = dravnik::testing::freeUdpPort();
        connectTcp();
        console->send(QStringLiteral("click ButtonDisconnect"));
        console->send(QStringLiteral("set EDIT_PORT_UDP.Text %1").arg(udpPort));
        console->send(QStringLiteral("click ButtonConnect"));
        ASSERT_EQ(console->get(QStringLiteral("ButtonConnect.Enabled")), QJsonValue(false));
    }

    // The answers that datagrams from these senders get, sent in this order,
    // e.g. "OK-" when the second sender got none. The console reads its
    // datagrams in order, so the last sender must be one it answers.
    QString udpAnswers(const std::vector<int>& senders)
    {
        std::vector<std::unique_ptr<QUdpSocket>> sockets;
        for (const int sender : senders) {
            sockets.push_back(std::make_unique<QUdpSocket>());
            sockets.back()->bind(loopback(sender), 0);
            sockets.back()->writeDatagram(kDatagram, QHostAddress::LocalHost, udpPort);
        }
        dravnik::testing::waitFor([&] { return sockets.back()->hasPendingDatagrams(); });
        QString answers;
        for (const auto& socket : sockets) {
            answers += socket->hasPendingDatagrams() ? QString::fromLatin1(socket->receiveDatagram().data())
                                                     : QStringLiteral("-");
        }
        return answers;
    }

    // The replies of one report from each sender over TCP, "|" between them.
    QByteArray tcpReplies(const std::vector<int>& senders)
    {
        QByteArrayList replies;
        for (const int sender : senders) {
            replies += exchange(tcpPort, report(), loopback(sender));
        }
        return replies.join('|');
    }

    int journalLines() const { return console->get(QStringLiteral("JournalLineCount")).toInt(); }

    quint16 udpPort = 0;
};

} // namespace

TEST_F(SenderTest, OnlyListedSendersReportAndAnEditOfTheListAppliesWithinASecond)
{
    dir.write("Allowed.txt", "; the yard and the gatehouse\r\n"
                             "127.0.0.2\r\n"
                             "::ffff:127.0.0.3/128 ; the gatehouse's communicator\r\n"
                             "2001:db8::/32\r\n");
    start();
    connectServers();

    EXPECT_EQ(tcpReplies({2, 3, 4, 1}), QByteArray("\x06|\x06||"));
    EXPECT_EQ(udpAnswers({4, 1, 3, 2}), QStringLiteral("--OKOK"));
    EXPECT_EQ(journalLines(), 4);
    const QString refused = QStringLiteral("Поза Allowed.txt: 4, останній 127.0.0.1");
    EXPECT_FALSE(console->waitFor([&](const QJsonObject& event) {
                           return event.value(QStringLiteral("text")).toString() == refused;
                       }).isEmpty())
        << panel(3).toStdString();
    // The DC-09 port asks the same list.
    EXPECT_EQ(exchange(dc09Port, dc09Event("0001", "5555"), loopback(4)), QByteArray());
    EXPECT_TRUE(exchange(dc09Port, dc09Event("0002", "5555"), loopback(3)).contains("\"ACK\""));
    EXPECT_EQ(journalLines(), 5);

    dir.write("Allowed.txt", "127.0.0.4\r\n");
    waitForTick();
    EXPECT_EQ(tcpReplies({2, 4}), QByteArray("|\x06"));
    EXPECT_EQ(udpAnswers({3, 4}), QStringLiteral("-OK"));
    std::filesystem::remove(dir / "Allowed.txt");
    waitForTick();
    EXPECT_EQ(tcpReplies({2, 5}), QByteArray("\x06|\x06"));
    EXPECT_EQ(journalLines(), 9);
}

TEST_F(SenderTest, AFloodFromOneAddressKeepsToItsShareAndNeverPushesOffThePanels)
{
    start();
    connectServers();
    std::vector<std::unique_ptr<QTcpSocket>> panels;
    for (int i = 0; i < 10; ++i) {
        panels.push_back(std::make_unique<QTcpSocket>());
        panels.back()->bind(loopback(10 + i), 0);
        panels.back()->connectToHost(QHostAddress::LocalHost, tcpPort);
        ASSERT_TRUE(panels.back()->waitForConnected(5000));
    }
    int reports = 0;
    // Every panel reports once and waits for its ACK.
    auto round = [&] {
        for (auto& panel : panels) {
            ASSERT_EQ(panel->state(), QAbstractSocket::ConnectedState) << "a panel was pushed off";
            panel->write(report());
            ASSERT_TRUE(panel->waitForReadyRead(10000));
            ASSERT_EQ(panel->readAll(), QByteArray("\x06"));
            ++reports;
        }
    };
    round();

    // 500 connections from one address, the panels reporting between batches.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 50; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->bind(loopback(2), 0);
            flood.back()->connectToHost(QHostAddress::LocalHost, tcpPort);
        }
        round();
    }
    EXPECT_EQ(journalLines(), reports);
    // The flood keeps at most its cap of 20 open: the rest were turned away
    // at once or closed by a newcomer of its own.
    EXPECT_TRUE(dravnik::testing::waitFor([&] {
        return std::count_if(flood.begin(), flood.end(), [](const auto& socket) {
                   return socket->state() == QAbstractSocket::ConnectedState;
               }) <= 20;
    }));
    waitForTick();
    EXPECT_LE(console->get(QStringLiteral("ConnectionCount")).toInt(), 30);
    round();
}

TEST_F(SenderTest, AnAccountKeptToEncryptionReportsOnlyEncryptedWhileAnotherStaysPlain)
{
    const std::string keyHex(32, 'A');
    const std::string key = dravnik::receivers::fromHex(keyHex).value();
    // Saved by an editor that starts the file with a UTF-8 BOM, the mark glued to the key.
    dir.write("SiaKeys.txt", "\xEF\xBB\xBF" "0012 " + keyHex + "! ; object 0012 only encrypted\r\n");
    std::filesystem::permissions(dir / "SiaKeys.txt",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    start();
    connectServers();

    // Sur-Gard over TCP: object 0012 gets no answer, 5555 its ACK, on one connection.
    QTcpSocket panel;
    panel.connectToHost(QHostAddress::LocalHost, tcpPort);
    ASSERT_TRUE(panel.waitForConnected(5000));
    panel.write(QByteArray("5010 180012E13001005\x14") + report());
    ASSERT_TRUE(panel.waitForReadyRead(5000));
    EXPECT_EQ(panel.readAll(), QByteArray("\x06"));
    // UDP: object 0012's datagram is dropped; 5555's, sent after it, is answered.
    QByteArray datagram5555 = kDatagram;
    datagram5555.replace(0, 4, "\x05\x05\x05\x05");
    QUdpSocket refused;
    QUdpSocket plain;
    refused.bind(QHostAddress::LocalHost, 0);
    plain.bind(QHostAddress::LocalHost, 0);
    refused.writeDatagram(kDatagram, QHostAddress::LocalHost, udpPort);
    plain.writeDatagram(datagram5555, QHostAddress::LocalHost, udpPort);
    ASSERT_TRUE(dravnik::testing::waitFor([&] { return plain.hasPendingDatagrams(); }));
    EXPECT_EQ(plain.receiveDatagram().data(), QByteArray("OK"));
    EXPECT_FALSE(refused.hasPendingDatagrams());
    EXPECT_EQ(journalLines(), 2);

    QTcpSocket communicator;
    communicator.connectToHost(QHostAddress::LocalHost, dc09Port);
    ASSERT_TRUE(communicator.waitForConnected(5000));
    QByteArray answers;
    auto answerTo = [&](const QByteArray& message) {
        communicator.write(message);
        EXPECT_TRUE(dravnik::testing::waitFor([&] {
            answers += communicator.readAll();
            return answers.endsWith('\r');
        }));
        const QByteArray answer = answers;
        answers.clear();
        return answer;
    };
    EXPECT_TRUE(answerTo(dc09Event("0001", "0012", nullptr)).contains("\"DUH\""));
    EXPECT_TRUE(answerTo(dc09Event("0002", "0012", &key)).contains("\"*ACK\""));
    EXPECT_TRUE(answerTo(dc09Event("0003", "5555", nullptr)).contains("\"ACK\""));
    EXPECT_EQ(journalLines(), 4);
    // Refused over TCP, UDP and DC-09, the operator is told once.
    const auto told = [&] {
        return std::count_if(console->events().begin(), console->events().end(), [](const QJsonObject& event) {
            return event.value(QStringLiteral("event")).toString() == QStringLiteral("message") &&
                   event.value(QStringLiteral("text")).toString().contains(QStringLiteral("0012 приймається лише"));
        });
    };
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return told() > 0; }));
    EXPECT_EQ(journalLines(), 4);
    EXPECT_EQ(told(), 1);
}

TEST_F(SenderTest, KeysAndPasswordsOpenToOthersAreNamedAtStartAndTheSettingsBecomePrivate)
{
    dir.write("s.ini", "[General]\nCB_Sounds.Checked=false\n");
    dir.write("SiaKeys.txt", "; the installer's keys\r\n");
    for (const char* file : {"s.ini", "SiaKeys.txt"}) {
        std::filesystem::permissions(dir / file, std::filesystem::perms(0644));
    }
    start();
    EXPECT_EQ(panel(3), QStringLiteral("Ключі й паролі відкриті іншим: %1, SiaKeys.txt (chmod 600)")
                            .arg(dravnik::testing::qPath(dir / "s.ini")));
    EXPECT_EQ(console->get(QStringLiteral("CB_Sounds.Checked")), QJsonValue(false)) << "the console runs as ever";
    console->send(QStringLiteral("quit"));
    ASSERT_EQ(console->waitForExit(), 0);
    EXPECT_EQ(std::filesystem::status(dir / "s.ini").permissions(), std::filesystem::perms(0600));

    start();
    EXPECT_EQ(panel(3), QStringLiteral("Ключі й паролі відкриті іншим: SiaKeys.txt (chmod 600)"));
    console->send(QStringLiteral("quit"));
    ASSERT_EQ(console->waitForExit(), 0);
    std::filesystem::permissions(dir / "SiaKeys.txt", std::filesystem::perms(0600));
    start();
    EXPECT_EQ(panel(3), QString());
}

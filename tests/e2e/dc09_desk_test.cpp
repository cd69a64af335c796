// The console as a process with SIA DC-09 communicators on loopback TCP and UDP.
#include "console_fixture.h"
#include "receivers/hex_text.h"
#include "support/dc09_messages.h"
#include "support/event_loop_wait.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace receivers = dravnik::receivers;
using dravnik::testing::ConsoleTest;

namespace {

const std::string kKeyHex = "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4";

// A message as a communicator sends it, stamped now.
QByteArray message(std::string_view token, std::string_view sequence, std::string_view account, std::string_view data,
                   const std::string* key = nullptr)
{
    return QByteArray::fromStdString(dravnik::testing::dc09Message(
        token, sequence, account, data, {.fields = "R1L1", .stamp = QDateTime::currentSecsSinceEpoch(), .key = key}));
}

// The id token of an answer frame: ACK, *ACK, NAK, DUH.
QString tokenOf(const QByteArray& answer)
{
    const qsizetype open = answer.indexOf('"');
    return QString::fromLatin1(answer.mid(open + 1, answer.indexOf('"', open + 1) - open - 1));
}

class Dc09DeskTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        dir.write("events.txt", "");
        dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n");
        start();
        connectTcp();
    }

    // Sends on a lasting connection and waits for `count` answers.
    QList<QByteArray> send(QTcpSocket& socket, const QByteArray& bytes, int count = 1)
    {
        socket.write(bytes);
        socket.flush();
        EXPECT_TRUE(dravnik::testing::waitFor([&] {
            m_received += socket.readAll();
            return m_received.count('\r') >= count;
        }));
        QList<QByteArray> answers = m_received.split('\r');
        answers.removeLast();
        m_received.clear();
        return answers;
    }

    QByteArray datagram(const QByteArray& bytes)
    {
        QUdpSocket panel;
        panel.bind(QHostAddress::LocalHost, 0);
        panel.writeDatagram(bytes, QHostAddress::LocalHost, dc09Port);
        if (!dravnik::testing::waitFor([&] { return panel.hasPendingDatagrams(); })) {
            return "no answer";
        }
        return panel.receiveDatagram().data();
    }

    QJsonArray nextRowCells() { return console->waitForEvent(QStringLiteral("row")).value(QStringLiteral("cells")).toArray(); }

private:
    QByteArray m_received;
};

} // namespace

TEST_F(Dc09DeskTest, ContactIdAndSiaEventsOverALastingConnection)
{
    QTcpSocket panel;
    panel.connectToHost(QHostAddress::LocalHost, dc09Port);
    ASSERT_TRUE(panel.waitForConnected(5000));

    QList<QByteArray> answers = send(panel, message("ADM-CID", "0001", "5555", "#5555|1130 01 003"));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].mid(9), QByteArray("\"ACK\"0001R1L1#5555[]"));
    QJsonArray cells = nextRowCells();
    EXPECT_EQ(cells[1].toString(), QStringLiteral("SIA"));
    EXPECT_EQ(cells[2].toString(), QStringLiteral("5555"));
    EXPECT_EQ(cells[3].toString(), QStringLiteral("E130: Тривога в зоні"));
    EXPECT_EQ(cells[6].toString(), QStringLiteral("вул. Садова 12"));

    // SIA codes with group and zone, two messages in one write, link tests between.
    answers = send(panel,
                   message("SIA-DCS", "0002", "5555", "#5555|Nri2/FA017") + message("NULL", "0003", "5555", "") +
                       message("SIA-DCS", "0004", "5555", "#5555|Nri1/id0004/CL"),
                   3);
    ASSERT_EQ(answers.size(), 3);
    for (const QByteArray& answer : answers) {
        EXPECT_EQ(tokenOf(answer), QStringLiteral("ACK"));
    }
    cells = nextRowCells();
    EXPECT_EQ(cells[3].toString(), QStringLiteral("E110: Пожежа"));
    EXPECT_EQ(cells[4].toString(), QStringLiteral("02"));
    EXPECT_EQ(cells[5].toString(), QStringLiteral("017"));
    cells = nextRowCells();
    EXPECT_EQ(cells[3].toString(), QStringLiteral("R401: Відновлення-Постановка користувачем"));
    EXPECT_EQ(cells[5].toString(), QStringLiteral("004"));

    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(3)); // the link test is no line
    const std::string journal = dir.read("events.txt");
    EXPECT_NE(journal.find(" SIA: 5555->E130->01->003\r\n"), std::string::npos);
    EXPECT_NE(journal.find(" SIA: 5555->E110->02->017\r\n"), std::string::npos);
    EXPECT_NE(journal.find(" SIA: 5555->R401->01->004\r\n"), std::string::npos);
    // The one-second tick counts the open connection.
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return console->get(QStringLiteral("ConnectionCount")) == QJsonValue(1); }));
}

TEST_F(Dc09DeskTest, EncryptedOverUdpOnceTheKeyIsThere)
{
    const std::string key = receivers::fromHex(kKeyHex).value();
    QByteArray answer = datagram(message("ADM-CID", "0010", "1234", "#1234|1130 01 003", &key));
    EXPECT_EQ(tokenOf(answer), QStringLiteral("NAK"));
    const QJsonObject told = console->waitForEvent(QStringLiteral("message"));
    EXPECT_NE(told.value(QStringLiteral("text")).toString().indexOf(QStringLiteral("1234")), -1);

    dir.write("SiaKeys.txt", "1234 " + kKeyHex + "\r\n");
    waitForTick();
    answer = datagram(message("ADM-CID", "0010", "1234", "#1234|1130 01 003", &key));
    EXPECT_EQ(tokenOf(answer), QStringLiteral("*ACK"));
    EXPECT_EQ(nextRowCells()[3].toString(), QStringLiteral("E130: Тривога в зоні"));

    // Missed ACK, sent again: answered, journaled once. A link test answers too.
    EXPECT_EQ(tokenOf(datagram(message("ADM-CID", "0010", "1234", "#1234|1130 01 003", &key))), QStringLiteral("*ACK"));
    EXPECT_EQ(tokenOf(datagram(message("NULL", "0011", "1234", "", &key))), QStringLiteral("*ACK"));
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(1));

    // A longer account cannot be an object: DUH, and the operator is told.
    EXPECT_EQ(tokenOf(datagram(message("ADM-CID", "0012", "123456", "#123456|1130 01 003"))), QStringLiteral("DUH"));
    EXPECT_NE(console->waitForEvent(QStringLiteral("message")).value(QStringLiteral("text")).toString().indexOf(
                  QStringLiteral("123456")),
              -1);
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(1));
}

TEST_F(Dc09DeskTest, TheLinksOfAVerificationReachTheRowAndTheirFile)
{
    QTcpSocket panel;
    panel.connectToHost(QHostAddress::LocalHost, dc09Port);
    ASSERT_TRUE(panel.waitForConnected(5000));
    // An Ajax hub sends photos of the alarm in the [V...] block.
    const QList<QByteArray> answers = send(
        panel, message("ADM-CID", "0086", "5555",
                       "#5555|1130 02 001][Vhttps://ajax-sample.com/first_photo.jpg,https://ajax-sample.com/second_photo.jpg"));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(tokenOf(answers[0]), QStringLiteral("ACK"));
    const QJsonObject row = console->waitForEvent(QStringLiteral("row"));
    EXPECT_EQ(row.value(QStringLiteral("links")).toArray(),
              (QJsonArray{QStringLiteral("https://ajax-sample.com/first_photo.jpg"),
                          QStringLiteral("https://ajax-sample.com/second_photo.jpg")}));
    const std::string journal = dir.read("events.txt");
    ASSERT_EQ(journal.size(), 44U);
    EXPECT_EQ(dir.read("Links.txt"), journal.substr(0, 42) +
                                         " https://ajax-sample.com/first_photo.jpg https://ajax-sample.com/second_photo.jpg\r\n");
}

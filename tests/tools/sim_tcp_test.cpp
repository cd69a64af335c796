#include "sim_process.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace dravnik::testing;

namespace {

// The console's TCP input reduced to its wire: every 21 bytes are one
// report, answered with whatever `reply` gives for it (nothing when empty).
class ReportServer final {
public:
    explicit ReportServer(std::function<QByteArray(const QByteArray&)> reply)
        : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                    pending->append(socket->readAll());
                    while (pending->size() >= 21) {
                        const QByteArray line = pending->left(21);
                        pending->remove(0, 21);
                        m_lines.push_back(line);
                        socket->write(m_reply(line));
                    }
                });
            }
        });
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    int connections() const { return m_connections; }
    const std::vector<QByteArray>& lines() const { return m_lines; }

private:
    std::function<QByteArray(const QByteArray&)> m_reply;
    QTcpServer m_server;
    int m_connections = 0;
    std::vector<QByteArray> m_lines;
};

QByteArray accountOf(const QByteArray& line)
{
    return line.mid(7, 4);
}

} // namespace

TEST(SimTcp, ThreeConnectionsThirtyReportsAllAcknowledged)
{
    ReportServer console([](const QByteArray&) { return QByteArray("\x06"); });
    const SimRun run = runSim({QStringLiteral("tcp"), console.address(), QStringLiteral("--connections"), QStringLiteral("3"),
                               QStringLiteral("--count"), QStringLiteral("30"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject summary = run.summary();
    EXPECT_EQ(summary[QStringLiteral("sent")].toInt(), 30);
    EXPECT_EQ(summary[QStringLiteral("acknowledged")].toInt(), 30);
    EXPECT_EQ(summary[QStringLiteral("unanswered")].toInt(), 0);
    EXPECT_TRUE(summary[QStringLiteral("latency_ms")].toObject()[QStringLiteral("p99")].isDouble());
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << "JSON mode prints the summary only";

    // Three panels, each with its own account, ten reports each.
    EXPECT_EQ(console.connections(), 3);
    std::map<QByteArray, int> perAccount;
    for (const QByteArray& line : console.lines()) {
        ++perAccount[accountOf(line)];
    }
    EXPECT_EQ(perAccount, (std::map<QByteArray, int>{{"1000", 10}, {"1001", 10}, {"1002", 10}}));
    EXPECT_EQ(console.lines().front(), QByteArray("5010 181000E13001003\x14"));
}

TEST(SimTcp, SilentServerLeavesReportsUnanswered)
{
    ReportServer console([](const QByteArray&) { return QByteArray(); });
    const SimRun run = runSim({QStringLiteral("tcp"), console.address(), QStringLiteral("--connections"), QStringLiteral("3"),
                               QStringLiteral("--count"), QStringLiteral("6"), QStringLiteral("--timeout"),
                               QStringLiteral("200"), QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject summary = run.summary();
    EXPECT_EQ(summary[QStringLiteral("sent")].toInt(), 6);
    EXPECT_EQ(summary[QStringLiteral("acknowledged")].toInt(), 0);
    EXPECT_EQ(summary[QStringLiteral("unanswered")].toInt(), 6);
    EXPECT_TRUE(summary[QStringLiteral("latency_ms")].toObject()[QStringLiteral("p50")].isNull());
    // A panel goes on after a time-out: every report still reached the console.
    EXPECT_EQ(console.lines().size(), 6u);
}

TEST(SimTcp, PipelinedPanelsWriteEverythingAtOnceAndCountTheReplies)
{
    for (const bool answersAll : {true, false}) {
        int seen = 0;
        ReportServer console([&](const QByteArray&) { return answersAll || ++seen % 2 ? QByteArray("\x06") : QByteArray(); });
        const SimRun run = runSim({QStringLiteral("tcp"), console.address(), QStringLiteral("--pipeline"),
                                   QStringLiteral("--connections"), QStringLiteral("4"), QStringLiteral("--count"),
                                   QStringLiteral("400"), QStringLiteral("--timeout"), QStringLiteral("500"),
                                   QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, answersAll ? 0 : 1) << run.err.toStdString();
        const QJsonObject summary = run.summary();
        EXPECT_EQ(summary[QStringLiteral("sent")].toInt(), 400);
        EXPECT_EQ(summary[QStringLiteral("acknowledged")].toInt(), answersAll ? 400 : 200);
        EXPECT_EQ(summary[QStringLiteral("unanswered")].toInt(), answersAll ? 0 : 200);
        EXPECT_EQ(console.lines().size(), 400U);
    }
}

TEST(SimTcp, RepliesAreNamedAsTheConsoleMeantThem)
{
    const std::map<QByteArray, QByteArray> replies = {
        {"1000", QByteArray("\x06")},
        {"1001", QByteArray("\x07\x00", 2)},
        {"1002", QByteArray("\x07\xA1")},
        {"1003", QByteArray("\x07\xA8")},
        {"1004", QByteArray("\x15")},
    };
    ReportServer console([&](const QByteArray& line) { return replies.at(accountOf(line)); });
    const SimRun run = runSim({QStringLiteral("tcp"), console.address(), QStringLiteral("--connections"), QStringLiteral("5"),
                               QStringLiteral("--count"), QStringLiteral("5")});
    EXPECT_EQ(run.exitCode, 1) << "an unexpected reply is no proper answer";
    for (const char* expected : {"[1] 1000 E130 01 003: ACK (06)", "[2] 1001 E130 01 003: poll (07 00)",
                                 "[3] 1002 E130 01 003: arm (07 A1)", "[4] 1003 E130 01 003: virtual output 1 off (07 A8)",
                                 "[5] 1004 E130 01 003: unexpected (15)",
                                 "sent 5 of 5, acknowledged 1, command replies 3, unanswered 0"}) {
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(expected))) << expected << "\n" << run.out.toStdString();
    }
}

TEST(SimTcp, WhatThePanelsSend)
{
    struct Case {
        QStringList options;
        std::vector<QByteArray> lines; // in order of connection
    };
    const Case cases[] = {
        {{QStringLiteral("--account"), QStringLiteral("0042"), QStringLiteral("--connections"), QStringLiteral("2"),
          QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--event"), QStringLiteral("R401"),
          QStringLiteral("--group"), QStringLiteral("02"), QStringLiteral("--zone"), QStringLiteral("017")},
         {"5010 180042R40102017\x14", "5010 180042R40102017\x14"}},
        {{QStringLiteral("--line"), QStringLiteral("5010 18ABCDE60200000$")}, {"5010 18ABCDE60200000$"}},
        {{QStringLiteral("--line"), QStringLiteral("1011           @    \\x14")}, {"1011           @    \x14"}},
    };
    for (const Case& c : cases) {
        ReportServer console([](const QByteArray&) { return QByteArray("\x06"); });
        const SimRun run = runSim(QStringList{QStringLiteral("tcp"), console.address()} + c.options);
        EXPECT_EQ(run.exitCode, 0) << c.options.join(QLatin1Char(' ')).toStdString();
        std::vector<QByteArray> lines = console.lines();
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, c.lines) << c.options.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(SimTcp, RefusedConnectionIsAClearError)
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(freeTcpPort());
    const SimRun run = runSim({QStringLiteral("tcp"), address, QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("TCP ") + address + QStringLiteral(": Connection refused"))) << run.err.toStdString();
    EXPECT_EQ(run.summary()[QStringLiteral("connections_failed")].toInt(), 1);
}

TEST(SimCommandLine, UsageErrorsExitWithTwoAndSayWhy)
{
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "no mode given"},
        {{QStringLiteral("tcp"), QStringLiteral("example.com:5555")}, "is not an IPv4 address or localhost"},
        {{QStringLiteral("tcp"), QStringLiteral("127.0.0.1")}, "has no port"},
        {{QStringLiteral("station")}, "station needs a serial port"},
        {{QStringLiteral("tcp"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--count"), QStringLiteral("none")},
         "--count wants a number"},
    };
    for (const Case& c : cases) {
        const SimRun run = runSim(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("dravnik-sim: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    const SimRun help = runSim({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage:")));
}

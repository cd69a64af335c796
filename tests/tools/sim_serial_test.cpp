#include "support/serial_pty.h"
#include "sim_process.h"

#include <gtest/gtest.h>

using namespace dravnik::testing;

namespace {

const std::string kForwarded("5000 181234E13001003\x14", 21);
const std::string kHeartbeat("1011           @    \x14", 21);

QString portOf(const std::string& path)
{
    return QString::fromStdString(path);
}

} // namespace

TEST(SimStation, AnswersAForwardedLine)
{
    struct Case {
        QStringList options;
        std::string answer;
    };
    const Case cases[] = {
        {{}, "\x06"},
        {{QStringLiteral("--nak")}, "\x15"},
        {{QStringLiteral("--ack-delay"), QStringLiteral("100")}, "\x06"},
        {{QStringLiteral("--no-ack")}, ""},
    };
    for (const Case& c : cases) {
        PtyPair pair;
        ASSERT_TRUE(pair.ready());
        PtyPeer console(pair.b());
        ASSERT_TRUE(console.ready());
        // The pty keeps what is written before the station opens its end.
        ASSERT_TRUE(console.send(kHeartbeat + kForwarded));
        SimProcess station(QStringList{QStringLiteral("station"), portOf(pair.a()), QStringLiteral("--count"),
                                       QStringLiteral("1"), QStringLiteral("--json")}
                           + c.options);
        const SimRun run = station.result();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject summary = run.summary();
        EXPECT_EQ(summary[QStringLiteral("lines")].toInt(), 1);
        EXPECT_EQ(summary[QStringLiteral("heartbeats")].toInt(), 1);
        // The heartbeat is answered as a line is.
        const std::string expected = c.answer + c.answer;
        if (!expected.empty()) {
            console.waitReceived(expected.size());
        }
        EXPECT_EQ(console.received(), expected) << c.options.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(SimStation, CountsResendsAndStrayBytes)
{
    PtyPair pair;
    ASSERT_TRUE(pair.ready());
    PtyPeer console(pair.b());
    const std::string other("5000 181235E13001003\x14", 21);
    ASSERT_TRUE(console.send(kForwarded + kForwarded + "noise\x14" + kForwarded + other));
    const SimRun run = runSim({QStringLiteral("station"), portOf(pair.a()), QStringLiteral("--no-ack"), QStringLiteral("--count"),
                               QStringLiteral("2"), QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject summary = run.summary();
    EXPECT_EQ(summary[QStringLiteral("lines")].toInt(), 4);
    EXPECT_EQ(summary[QStringLiteral("duplicates")].toInt(), 2);
    EXPECT_EQ(summary[QStringLiteral("other")].toInt(), 1);
    EXPECT_EQ(summary[QStringLiteral("answers")].toInt(), 0);
}

TEST(SimStation, EndsOnTerminateOrDurationAndTellsAMissedCount)
{
    PtyPair pair;
    ASSERT_TRUE(pair.ready());
    PtyPeer console(pair.b());

    SimProcess stopped({QStringLiteral("station"), portOf(pair.a())});
    ASSERT_TRUE(console.send(kForwarded));
    ASSERT_TRUE(console.waitReceived(1));
    stopped.terminate();
    const SimRun byTerminate = stopped.result();
    EXPECT_EQ(byTerminate.exitCode, 0);
    EXPECT_TRUE(byTerminate.out.contains(QStringLiteral("line 5000 181234E13001003\\x14 account 1234 event E130 group 01 zone 003 -> ACK")))
        << byTerminate.out.toStdString();
    EXPECT_TRUE(byTerminate.out.contains(QStringLiteral("lines 1 (duplicates 0)"))) << byTerminate.out.toStdString();

    const SimRun byDuration = runSim({QStringLiteral("station"), portOf(pair.a()), QStringLiteral("--count"),
                                      QStringLiteral("5"), QStringLiteral("--duration"), QStringLiteral("0.2"),
                                      QStringLiteral("--json")});
    EXPECT_EQ(byDuration.exitCode, 1) << "five lines were expected";
}

TEST(SimStation, MissingPortIsAClearError)
{
    TempDir dir;
    const QString missing = QString::fromStdString((dir / "no-such-port").string());
    const SimRun run = runSim({QStringLiteral("station"), missing, QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("serial port ") + missing)) << run.err.toStdString();
}

TEST(SimReceiver, ABeatBeforeEveryReportAndEachAnswerAwaited)
{
    for (const bool consoleAnswersHeartbeats : {true, false}) {
        PtyPair pair;
        ASSERT_TRUE(pair.ready());
        PtyPeer console(pair.b());
        ASSERT_TRUE(console.send("1")); // what the console writes when it opens its port
        SimProcess receiver({QStringLiteral("receiver"), portOf(pair.a()), QStringLiteral("--heartbeat"),
                             QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--timeout"),
                             QStringLiteral("300"), QStringLiteral("--json")});
        // The console's serial input: 0x06 for a report and, unless this
        // console is one that ignores them, for a heartbeat.
        std::size_t handled = 0;
        waitFor([&] {
            const std::string& got = console.received();
            for (; got.size() >= handled + 21; handled += 21) {
                if (got[handled] == '5' || consoleAnswersHeartbeats) {
                    console.send("\x06");
                }
            }
            return receiver.finished();
        });
        const SimRun run = receiver.result();
        const QJsonObject summary = run.summary();
        EXPECT_EQ(run.exitCode, consoleAnswersHeartbeats ? 0 : 1) << run.err.toStdString();
        EXPECT_EQ(summary[QStringLiteral("acknowledged")].toInt(), 3);
        EXPECT_EQ(summary[QStringLiteral("heartbeats_sent")].toInt(), 3);
        EXPECT_EQ(summary[QStringLiteral("heartbeats_answered")].toInt(), consoleAnswersHeartbeats ? 3 : 0);
        std::string expected;
        for (int i = 0; i < 3; ++i) {
            expected += kHeartbeat + std::string("5010 181000E13001003\x14", 21);
        }
        EXPECT_EQ(console.received(), expected);
    }
}

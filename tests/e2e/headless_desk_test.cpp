#include "console_fixture.h"
#include "core/ack_record.h"
#include "core/text_lines.h"
#include "headless_process.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>

using dravnik::testing::exchange;
using dravnik::testing::HeadlessProcess;
using dravnik::testing::TempDir;

namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

class HeadlessDeskTest : public ::testing::Test {
protected:
    HeadlessDeskTest()
    {
        dir.write("events.txt", "");
        dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n");
    }

    std::unique_ptr<HeadlessProcess> startConsole()
    {
        auto console = std::make_unique<HeadlessProcess>(q(dir.path()), q(dir / "s.ini"));
        EXPECT_TRUE(console->started());
        EXPECT_FALSE(console->waitForEvent(QStringLiteral("ready")).isEmpty());
        return console;
    }

    // Starts the servers on free loopback ports; the TCP port.
    static quint16 connectTcp(HeadlessProcess& console)
    {
        const quint16 port = dravnik::testing::freeTcpPort();
        console.send(QStringLiteral("set AdvMaskEdit_IP_ADR.Text 127.0.0.1"));
        console.send(QStringLiteral("set AdvEdit_PortServer.Text %1").arg(port));
        console.send(QStringLiteral("set EDIT_PORT_UDP.Text %1").arg(dravnik::testing::freeUdpPort()));
        console.send(QStringLiteral("set EDIT_PORT_DC09.Text %1").arg(dravnik::testing::freeTcpAndUdpPort()));
        console.send(QStringLiteral("click ButtonConnect"));
        EXPECT_EQ(console.get(QStringLiteral("ButtonConnect.Enabled")), QJsonValue(false));
        return port;
    }

    static int eventCount(const HeadlessProcess& console, const QString& name)
    {
        return static_cast<int>(std::count_if(console.events().begin(), console.events().end(), [&](const QJsonObject& event) {
            return event.value(QStringLiteral("event")).toString() == name;
        }));
    }

    TempDir dir;
};

} // namespace

TEST_F(HeadlessDeskTest, AReportOverTcpIsAcknowledgedJournaledAndShown)
{
    auto console = startConsole();
    const quint16 port = connectTcp(*console);

    EXPECT_EQ(exchange(port, QByteArray("5010 185555E13001003\x14", 21)), QByteArray("\x06"));

    const QJsonObject row = console->waitForEvent(QStringLiteral("row"));
    const QJsonArray cells = row.value(QStringLiteral("cells")).toArray();
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells[1].toString(), QStringLiteral("TCP"));
    EXPECT_EQ(cells[3].toString(), QStringLiteral("E130: Тривога в зоні"));
    EXPECT_EQ(cells[6].toString(), QStringLiteral("вул. Садова 12"));
    EXPECT_EQ(row.value(QStringLiteral("colour")).toString(), QStringLiteral("red"));
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(1));
    EXPECT_EQ(dir.read("events.txt").substr(17), " TCP: 5555->E130->01->003\r\n");

    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

TEST_F(HeadlessDeskTest, SettingsSurviveARestartAndNoAtExitKeepsRunning)
{
    {
        auto console = startConsole();
        console->send(QStringLiteral("set CB_TEST_MISC.Checked true"));
        console->send(QStringLiteral("set AdvEdit_PortServer.Text 6001"));
        console->send(QStringLiteral("set cbBaudRate.ItemIndex 3"));
        console->send(QStringLiteral("answer no"));
        console->send(QStringLiteral("quit"));
        const QJsonObject asked = console->waitForEvent(QStringLiteral("confirm"));
        EXPECT_EQ(asked.value(QStringLiteral("text")).toString(), QStringLiteral("Дійсно бажаєте вийти ?"));
        EXPECT_EQ(asked.value(QStringLiteral("answer")).toString(), QStringLiteral("no"));
        EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(0)); // still answering
        EXPECT_TRUE(QFile::exists(q(dir / "s.ini"))); // written before the question
        console->send(QStringLiteral("quit"));
        EXPECT_EQ(console->waitForExit(), 0);
    }
    auto console = startConsole();
    EXPECT_EQ(console->get(QStringLiteral("CB_TEST_MISC.Checked")), QJsonValue(true));
    EXPECT_EQ(console->get(QStringLiteral("AdvEdit_PortServer.Text")), QJsonValue(QStringLiteral("6001")));
    EXPECT_EQ(console->get(QStringLiteral("cbBaudRate.ItemIndex")), QJsonValue(3));
    EXPECT_EQ(console->get(QStringLiteral("CB_ALARMS.Checked")), QJsonValue(true));
}

TEST_F(HeadlessDeskTest, TerminationSignalClosesWithSettingsWritten)
{
    auto console = startConsole();
    console->send(QStringLiteral("set CB_Sounds.Checked false"));
    EXPECT_EQ(console->get(QStringLiteral("CB_Sounds.Checked")), QJsonValue(false));
    console->send(QStringLiteral("answer no")); // a signal is not asked
    console->terminate();
    EXPECT_EQ(console->waitForExit(), 0);
    EXPECT_NE(dir.read("s.ini").find("CB_Sounds.Checked=false"), std::string::npos);
}

TEST_F(HeadlessDeskTest, CommandsItCannotCarryOutAreErrorsAndTheConsoleGoesOn)
{
    auto console = startConsole();
    for (const char* line : {"launch rockets", "click NoSuchButton", "set ButtonDisconnect.Checked true",
                             "set Edit_Arm.Text 0012", "set cbPort.ItemIndex 99", "get Nothing.Text"}) {
        console->send(QString::fromUtf8(line));
        EXPECT_FALSE(console->waitForEvent(QStringLiteral("error")).isEmpty()) << line;
    }
    console->send(QStringLiteral("key Ctrl+T"));
    console->send(QStringLiteral("set Edit_Arm.Text 001234"));
    EXPECT_EQ(console->get(QStringLiteral("Edit_Arm.Text")), QJsonValue(QStringLiteral("0012")));
}

TEST_F(HeadlessDeskTest, AnOverLongCommandLineIsDroppedWholeNotItsTail)
{
    auto console = startConsole();
    console->send(QString(69632, QLatin1Char('A')) + QStringLiteral("click ButtonConnect"));
    EXPECT_EQ(console->waitForEvent(QStringLiteral("error")).value(QStringLiteral("text")),
              QJsonValue(QStringLiteral("command line too long")));
    EXPECT_EQ(console->get(QStringLiteral("ButtonConnect.Enabled")), QJsonValue(true)) << "the tail was not clicked";
    EXPECT_EQ(eventCount(*console, QStringLiteral("error")), 1) << "told once";
}

TEST_F(HeadlessDeskTest, AlarmsWaitUntilTheOperatorAcknowledgesThemByRowOrAll)
{
    auto console = startConsole();
    const quint16 port = connectTcp(*console);
    for (const char* line : {"5010 185555E13001003\x14", "5010 185555E30101004\x14", "5010 185555R13001003\x14"}) {
        EXPECT_EQ(exchange(port, QByteArray(line, 21)), QByteArray("\x06"));
    }
    const auto count = [&console](int expected) {
        return !console->waitFor([expected](const QJsonObject& e) {
                           return e.value(QStringLiteral("event")) == QStringLiteral("awaiting") &&
                                  e.value(QStringLiteral("count")) == expected;
                       }).isEmpty();
    };
    EXPECT_TRUE(count(2));
    EXPECT_EQ(console->get(QStringLiteral("SG.Awaiting")), QJsonValue(QJsonArray{1, 2}));
    EXPECT_EQ(console->get(QStringLiteral("StatusBar1.Panel4")), QJsonValue(QStringLiteral("Чекають підтвердження: 2")));

    console->send(QStringLiteral("ack 3")); // the restore's row
    EXPECT_EQ(console->waitForEvent(QStringLiteral("error")).value(QStringLiteral("text")).toString(),
              QStringLiteral("row 3 waits for no acknowledgement"));

    console->send(QStringLiteral("ack 1"));
    const QJsonObject first = console->waitForEvent(QStringLiteral("ack"));
    EXPECT_EQ(first.value(QStringLiteral("row")), QJsonValue(1));
    EXPECT_TRUE(first.value(QStringLiteral("line")).toString().endsWith(QStringLiteral(" TCP: 5555->E130->01->003")));
    EXPECT_GE(first.value(QStringLiteral("waited")).toInt(-1), 0);
    EXPECT_TRUE(count(1));

    console->send(QStringLiteral("ack all"));
    EXPECT_EQ(console->waitForEvent(QStringLiteral("ack")).value(QStringLiteral("row")), QJsonValue(2));
    EXPECT_TRUE(count(0));
    EXPECT_EQ(console->get(QStringLiteral("AwaitingCount")), QJsonValue(0));

    // Each line of Acks.txt names its event exactly as the journal has it.
    const std::vector<std::string> journal = dravnik::core::splitLines(dir.read("events.txt"));
    const std::string acks = dir.read("Acks.txt");
    const std::vector<std::string> lines = dravnik::core::splitLines(acks);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(acks.substr(acks.size() - 2), "\r\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto record = dravnik::core::parseAckLine(lines[i]);
        ASSERT_TRUE(record) << lines[i];
        EXPECT_EQ(record->journalLine, journal.at(i));
    }
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

#include "headless_process.h"
#include "support/temp_dir.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <filesystem>

using dravnik::testing::HeadlessProcess;
using dravnik::testing::TempDir;

namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A home of its own; the launcher from the source tree, with the source
// tree's default files, starts the built console.
class LauncherTest : public ::testing::Test {
protected:
    std::unique_ptr<HeadlessProcess> launch()
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), q(home.path()));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), q(home / "data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), q(home / "config"));
        environment.insert(QStringLiteral("DRAVNIK_BINARY"), QStringLiteral(DRAVNIK_BINARY));
        environment.insert(QStringLiteral("DRAVNIK_SKELETON"), QStringLiteral(DRAVNIK_SOURCE_DIR "/data"));
        const quint16 tcp = dravnik::testing::freeTcpPort();
        port = tcp;
        auto console = std::make_unique<HeadlessProcess>(
            QStringLiteral(DRAVNIK_SOURCE_DIR "/packaging/dravnik-desk"),
            QStringList{QStringLiteral("--headless"), QStringLiteral("--settings"), q(home / "s.ini")}, environment);
        EXPECT_FALSE(console->waitForEvent(QStringLiteral("ready")).isEmpty());
        console->send(QStringLiteral("set AdvMaskEdit_IP_ADR.Text 127.0.0.1"));
        console->send(QStringLiteral("set AdvEdit_PortServer.Text %1").arg(tcp));
        console->send(QStringLiteral("set EDIT_PORT_UDP.Text %1").arg(dravnik::testing::freeUdpPort()));
        console->send(QStringLiteral("set EDIT_PORT_DC09.Text %1").arg(dravnik::testing::freeTcpAndUdpPort()));
        console->send(QStringLiteral("click ButtonConnect"));
        EXPECT_EQ(console->get(QStringLiteral("ButtonConnect.Enabled")), QJsonValue(false));
        return console;
    }

    QByteArray report()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000)) {
            return "<no connection>";
        }
        socket.write(QByteArray("5010 185555E13001003\x14", 21));
        socket.waitForBytesWritten(5000);
        // No answer is an answer too: give the console time, then look.
        socket.waitForReadyRead(2000);
        return socket.readAll();
    }

    std::filesystem::path data() const { return home / "data" / "dravnik"; }

    TempDir home;
    quint16 port = 0;
};

} // namespace

TEST_F(LauncherTest, PreparesTheDataFolderOnceAndNeverOverwritesIt)
{
    {
        auto console = launch();
        EXPECT_EQ(report(), QByteArray("\x06"));
        console->send(QStringLiteral("quit"));
        EXPECT_EQ(console->waitForExit(), 0);
    }
    for (const char* file : {"events.txt", "Objects.txt", "DB/s_Alarm.wav", "DB/s_Fault.wav", "DB/s_Beep.wav",
                             "DB/s_Stop.wav", "DB/s_Question.wav", "DB/s_Exclamation.wav", "DB/s_Information.wav"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(data() / file)) << file;
    }
    EXPECT_TRUE(std::filesystem::is_directory(data() / "History"));
    EXPECT_EQ(home.read("data/dravnik/events.txt").size(), 44U); // the one report's line

    home.write("data/dravnik/Objects.txt", "@5555  edited by the operator\r\n");
    std::filesystem::remove(data() / "DB/s_Stop.wav"); // a folder prepared before that sound existed
    auto console = launch();
    EXPECT_EQ(home.read("data/dravnik/Objects.txt"), "@5555  edited by the operator\r\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(data() / "DB/s_Stop.wav"));
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(1));
}

TEST_F(LauncherTest, AJournalRemovedWhileRunningIsFlaggedAndNothingIsAcknowledgedUntilItIsBack)
{
    auto console = launch();
    std::filesystem::remove(data() / "events.txt");
    EXPECT_EQ(report(), QByteArray());
    EXPECT_EQ(console->get(QStringLiteral("StatusBar1.Panel3")), QJsonValue(QStringLiteral("Журнал недоступний!")));
    EXPECT_EQ(console->get(QStringLiteral("SG.RowCount")), QJsonValue(2));

    home.write("data/dravnik/events.txt", "");
    EXPECT_EQ(report(), QByteArray("\x06"));
    EXPECT_EQ(console->get(QStringLiteral("StatusBar1.Panel3")), QJsonValue(QString()));
}

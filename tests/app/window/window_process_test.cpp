#include "support/event_loop_wait.h"
#include "support/free_ports.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QSettings>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <filesystem>

using dravnik::testing::TempDir;
using dravnik::testing::waitFor;

namespace {

// The console as the operator starts it (no --headless), with the servers
// connecting at start; stopped by a service manager's signal.
struct WindowProcessCase {
    const char* what;
    const char* platform; // QT_QPA_PLATFORM, or null for none
    const char* display;  // DISPLAY, or null for none
};

void PrintTo(const WindowProcessCase& param, std::ostream* out) { *out << param.what; }

class WindowProcess : public ::testing::TestWithParam<WindowProcessCase> {};

} // namespace

TEST_P(WindowProcess, TakesReportsAndStopsWithSettingsSaved)
{
    TempDir dir;
    dir.write("events.txt", "");
    dir.write("Objects.txt", "");
    const QString settingsFile = QString::fromStdString((dir / "settings.ini").string());
    const quint16 port = dravnik::testing::freeTcpPort();
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("CB_CON_TCP.Checked"), true);
        settings.setValue(QStringLiteral("AdvMaskEdit_IP_ADR.Text"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("AdvEdit_PortServer.Text"), QString::number(port));
        settings.setValue(QStringLiteral("EDIT_PORT_UDP.Text"), QString::number(dravnik::testing::freeUdpPort()));
        settings.setValue(QStringLiteral("EDIT_PORT_DC09.Text"),
                          QString::number(dravnik::testing::freeTcpAndUdpPort()));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (GetParam().platform != nullptr) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromUtf8(GetParam().platform));
    }
    if (GetParam().display != nullptr) {
        environment.insert(QStringLiteral("DISPLAY"), QString::fromUtf8(GetParam().display));
    }
    const QString screenshot = QString::fromStdString((dir / "window.png").string());
    environment.insert(QStringLiteral("DRAVNIK_SCREENSHOT"), screenshot);

    QProcess console;
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    console.start(QStringLiteral(DRAVNIK_BINARY),
                  {QStringLiteral("--workdir"), QString::fromStdString(dir.path().string()), QStringLiteral("--settings"),
                   settingsFile});
    ASSERT_TRUE(console.waitForStarted(10000));

    QTcpSocket panel;
    ASSERT_TRUE(waitFor([&] {
        if (panel.state() == QAbstractSocket::UnconnectedState) {
            panel.connectToHost(QHostAddress::LocalHost, port);
        }
        return panel.state() == QAbstractSocket::ConnectedState;
    }));
    panel.write(QByteArray("5011 181234E13001003") + '\x14');
    QByteArray reply;
    ASSERT_TRUE(waitFor([&] {
        reply += panel.readAll();
        return !reply.isEmpty();
    }));
    EXPECT_EQ(reply, QByteArray(1, '\x06'));
    EXPECT_EQ(dir.read("events.txt").size(), 44U); // one journal line with its CR LF

    console.terminate();
    ASSERT_TRUE(console.waitForFinished(10000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    EXPECT_TRUE(QSettings(settingsFile, QSettings::IniFormat).contains(QStringLiteral("MainForm.Left")));
    EXPECT_TRUE(std::filesystem::exists(dir / "window.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WindowProcess,
    ::testing::Values(WindowProcessCase{"offscreen", "offscreen", nullptr},
                      // A display that cannot be reached must not cost a report.
                      WindowProcessCase{"unreachable", nullptr, ":9999"}),
    [](const ::testing::TestParamInfo<WindowProcessCase>& info) { return std::string(info.param.what); });

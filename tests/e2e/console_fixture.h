#pragma once

#include "headless_process.h"
#include "support/event_loop_wait.h"
#include "support/free_ports.h"
#include "support/temp_dir.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace dravnik::testing {

inline QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// What a panel gets back for one report on a connection of its own: the
// reply bytes, empty when the console closed the connection unanswered. A
// source address (any of 127.0.0.0/8) makes the panel another sender.
inline QByteArray exchange(quint16 port, const QByteArray& report, const QHostAddress& from = {})
{
    QTcpSocket socket;
    if (!from.isNull()) {
        socket.bind(from, 0);
    }
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) {
        return "<no connection>";
    }
    socket.write(report);
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    while (reply.isEmpty() && socket.waitForReadyRead(5000)) {
        reply += socket.readAll();
    }
    return reply;
}

// A report of object 5555, zone `zone` (three characters).
inline QByteArray report(const char* zone = "003")
{
    return QByteArray("5010 185555E13001") + zone + '\x14';
}

// An environment whose wall clock starts at `when` ("2026-12-12 11:59:55",
// UTC) and runs on from there (libfaketime); timers keep the real monotonic
// clock. Empty when libfaketime is not installed.
inline std::optional<QProcessEnvironment> fakeClockFrom(const QString& when)
{
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/faketime/libfaketime.so.1"}) {
        if (!std::filesystem::exists(path)) {
            continue;
        }
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromUtf8(path));
        environment.insert(QStringLiteral("FAKETIME"), QStringLiteral("@") + when);
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        // A sanitized build wants its runtime first among the libraries.
        QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
        sanitizer +=
            (sanitizer.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("verify_asan_link_order=0");
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
        return environment;
    }
    return std::nullopt;
}

// "dravnik operators add" in the folder, the password one line on standard
// input; what it printed is added to `said`.
inline void addOperator(const TempDir& dir, const QString& name, const QString& role, const QString& password,
                        QByteArray& said)
{
    QProcess command;
    command.start(QStringLiteral(DRAVNIK_BINARY), {QStringLiteral("operators"), QStringLiteral("add"), name,
                                                  QStringLiteral("--role"), role, QStringLiteral("--workdir"),
                                                  qPath(dir.path())});
    ASSERT_TRUE(command.waitForStarted(10000));
    command.write((password + QLatin1Char('\n')).toUtf8());
    command.closeWriteChannel();
    ASSERT_TRUE(command.waitForFinished(30000));
    said += command.readAllStandardOutput() + command.readAllStandardError();
    ASSERT_EQ(command.exitCode(), 0) << said.toStdString();
}

// The console as a process in a working folder of its own.
class ConsoleTest : public ::testing::Test {
protected:
    void start(const QStringList& arguments = {}, const QProcessEnvironment& environment = {})
    {
        console = std::make_unique<HeadlessProcess>(qPath(dir.path()), qPath(dir / "s.ini"), arguments, environment);
        ASSERT_TRUE(console->started());
        ASSERT_FALSE(console->waitForEvent(QStringLiteral("ready"), 30000).isEmpty());
    }

    // Starts the TCP server on a free loopback port (UDP and DC-09 on others).
    void connectTcp()
    {
        tcpPort = freeTcpPort();
        console->send(QStringLiteral("set AdvMaskEdit_IP_ADR.Text 127.0.0.1"));
        console->send(QStringLiteral("set AdvEdit_PortServer.Text %1").arg(tcpPort));
        console->send(QStringLiteral("set EDIT_PORT_UDP.Text %1").arg(freeUdpPort()));
        dc09Port = freeTcpAndUdpPort();
        console->send(QStringLiteral("set EDIT_PORT_DC09.Text %1").arg(dc09Port));
        console->send(QStringLiteral("click ButtonConnect"));
        ASSERT_EQ(console->get(QStringLiteral("ButtonConnect.Enabled")), QJsonValue(false));
    }

    QString panel(int index) { return console->get(QStringLiteral("StatusBar1.Panel%1").arg(index)).toString(); }

    // Waits until the console's clock shows `time` ("hh:mm:ss") or later. The
    // clock panel is not announced; it is asked for now and then.
    bool clockReaches(const QString& time)
    {
        QElapsedTimer sinceAsked;
        return waitFor(
            [&] {
                if (sinceAsked.isValid() && sinceAsked.elapsed() < 100) {
                    return false;
                }
                sinceAsked.start();
                return panel(1).right(8) >= time;
            },
            20000);
    }

    // Returns once a tick of the one-second timer has run after the call, so
    // a data file edited before it has been looked at: the supervision pass
    // of every tick moves its second on.
    void waitForTick()
    {
        const QJsonValue before = console->get(QStringLiteral("SupervisionSecond"));
        ASSERT_TRUE(waitFor([&] { return console->get(QStringLiteral("SupervisionSecond")) != before; })) << "no tick";
    }

    int eventCount(const QString& name) const
    {
        int count = 0;
        for (const QJsonObject& event : console->events()) {
            count += event.value(QStringLiteral("event")).toString() == name ? 1 : 0;
        }
        return count;
    }

    TempDir dir;
    std::unique_ptr<HeadlessProcess> console;
    quint16 tcpPort = 0;
    quint16 dc09Port = 0;
};

} // namespace dravnik::testing

// Alarms that wait for the operator outlive the console: a kill, a restart
// across the noon move, and a second console on the same folder.
#include "console_fixture.h"
#include "core/ack_record.h"
#include "core/clock.h"
#include "core/text_lines.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik::testing;
using dravnik::core::parseAckLine;
using dravnik::core::parseDateTime;
using dravnik::core::secondsBetween;
using dravnik::core::splitLines;

namespace {

QByteArray line(const char* text) { return QByteArray(text, 21); }

class WaitingAlarmsTest : public ConsoleTest {
protected:
    int awaitingCount() { return console->get(QStringLiteral("AwaitingCount")).toInt(-1); }

    // Every acknowledgement in Acks.txt names a journal line and waited from
    // that line's time (to the second the row showed it) until it was given.
    void expectAcknowledgedFromTheirOwnTimes(const std::vector<std::string>& journal)
    {
        const std::vector<std::string> acks = splitLines(dir.read("Acks.txt"));
        ASSERT_EQ(acks.size(), journal.size());
        for (std::size_t i = 0; i < acks.size(); ++i) {
            const auto record = parseAckLine(acks[i]);
            ASSERT_TRUE(record) << acks[i];
            EXPECT_EQ(record->journalLine, journal[i]);
            const auto journaled = parseDateTime(journal[i].substr(0, 17));
            ASSERT_TRUE(journaled);
            const long long waitedFromJournal = secondsBetween(*journaled, record->acknowledged);
            EXPECT_GE(record->waitedSeconds, waitedFromJournal - 1) << acks[i];
            EXPECT_LE(record->waitedSeconds, waitedFromJournal) << acks[i];
        }
    }
};

} // namespace

TEST_F(WaitingAlarmsTest, AlarmsWaitingAtAKillWaitAgainWithTheirOwnTimes)
{
    dir.write("events.txt", "");
    start();
    connectTcp();
    for (const char* report : {"5010 185555E13001003\x14", "5010 185555E30101004\x14", "5010 185555R13001003\x14"}) {
        ASSERT_EQ(exchange(tcpPort, line(report)), QByteArray("\x06"));
    }
    // The first two are in the snapshot; the third comes back from the journal alone.
    ASSERT_TRUE(waitFor([this] { return splitLines(dir.read("Awaiting.txt")).size() == 4; }));
    ASSERT_EQ(exchange(tcpPort, line("5010 181234E13002005\x14")), QByteArray("\x06"));
    ASSERT_EQ(awaitingCount(), 3);
    console->process().kill();
    ASSERT_TRUE(console->process().waitForFinished(10000));

    start();
    EXPECT_EQ(awaitingCount(), 3);
    EXPECT_EQ(console->get(QStringLiteral("SG.Awaiting")), QJsonValue(QJsonArray{1, 2, 3}));
    EXPECT_EQ(panel(4), QStringLiteral("Чекають підтвердження: 3"));
    std::vector<std::string> journal = splitLines(dir.read("events.txt"));
    ASSERT_EQ(journal.size(), 4U);
    journal.erase(journal.begin() + 2); // the restore never waited
    const QJsonArray rows = console->get(QStringLiteral("SG.Rows")).toArray();
    for (int row = 1; row <= 3; ++row) {
        const std::string& journaled = journal[static_cast<std::size_t>(row - 1)];
        const QJsonArray cells = rows.at(row).toArray();
        const auto shown = parseDateTime(cells.at(0).toString().toStdString());
        const auto when = parseDateTime(journaled.substr(0, 17));
        ASSERT_TRUE(shown && when) << journaled;
        EXPECT_LE(secondsBetween(*when, *shown), 1) << journaled;
        EXPECT_GE(secondsBetween(*when, *shown), 0) << journaled;
        EXPECT_EQ(cells.at(1).toString(), QStringLiteral("TCP"));
        EXPECT_EQ(cells.at(2).toString().toStdString(), journaled.substr(23, 4));
    }
    // The operator hears them at once (perhaps before the answers above).
    EXPECT_TRUE(console->sawOrSees(
        [](const QJsonObject& e) { return e.value(QStringLiteral("event")) == QStringLiteral("sound"); }));

    console->send(QStringLiteral("ack all"));
    ASSERT_TRUE(waitFor([this] { return awaitingCount() == 0; }));
    expectAcknowledgedFromTheirOwnTimes(journal);

    // Acknowledged, they never come back.
    console->process().kill();
    ASSERT_TRUE(console->process().waitForFinished(10000));
    start();
    EXPECT_EQ(awaitingCount(), 0);
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

TEST_F(WaitingAlarmsTest, AnAlarmFromBeforeNoonStillWaitsAfterTheMoveAndARestart)
{
    // From a console that knew nothing of waiting alarms: the journal alone says it waits.
    const std::string alarm = "12.12.26 11:50:00 TCP: 5555->E130->01->003";
    dir.write("events.txt", alarm + "\r\n");
    std::filesystem::create_directory(dir / "History");
    const auto at = fakeClockFrom(QStringLiteral("2026-12-12 11:59:57"));
    if (!at) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    start({}, *at);
    EXPECT_EQ(awaitingCount(), 1);
    ASSERT_TRUE(clockReaches(QStringLiteral("12:00:01")));
    ASSERT_EQ(dir.read("events.txt"), "");
    EXPECT_EQ(awaitingCount(), 1);
    console->process().kill();
    ASSERT_TRUE(console->process().waitForFinished(10000));

    start({}, *fakeClockFrom(QStringLiteral("2026-12-12 12:30:00")));
    EXPECT_EQ(awaitingCount(), 1);
    EXPECT_EQ(console->get(QStringLiteral("SG.Awaiting")), QJsonValue(QJsonArray{1}));
    console->send(QStringLiteral("ack 1"));
    ASSERT_TRUE(waitFor([this] { return awaitingCount() == 0; }));
    const auto record = parseAckLine(splitLines(dir.read("Acks.txt")).at(0));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->journalLine, alarm);
    EXPECT_GE(record->waitedSeconds, 40 * 60);
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

TEST_F(WaitingAlarmsTest, ASecondConsoleOnTheFolderIsRefusedAndALockLeftByAKillDoesNotBlock)
{
    dir.write("events.txt", "");
    start();
    connectTcp();
    ASSERT_EQ(exchange(tcpPort, report()), QByteArray("\x06"));
    const std::string journal = dir.read("events.txt");
    std::vector<std::pair<std::string, std::filesystem::file_time_type>> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        before.emplace_back(entry.path().filename().string(), entry.last_write_time());
    }

    HeadlessProcess second(qPath(dir.path()), qPath(dir / "s.ini"));
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(), 3);
    const QString said = QString::fromUtf8(second.process().readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Пульт уже працює з папкою даних"))) << said.toStdString();
    EXPECT_TRUE(said.contains(qPath(dir.path()))) << said.toStdString();
    std::vector<std::pair<std::string, std::filesystem::file_time_type>> after;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        after.emplace_back(entry.path().filename().string(), entry.last_write_time());
    }
    EXPECT_EQ(after, before);

    // The first goes on undisturbed.
    EXPECT_EQ(exchange(tcpPort, report("004")), QByteArray("\x06"));
    EXPECT_EQ(splitLines(dir.read("events.txt")).size(), splitLines(journal).size() + 1);

    console->process().kill();
    ASSERT_TRUE(console->process().waitForFinished(10000));
    start();
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

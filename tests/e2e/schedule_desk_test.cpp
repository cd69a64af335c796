// An object's opening schedule at work in the running console, on a clock
// that starts just before the object's closing time (libfaketime).
#include "console_fixture.h"
#include "core/text_lines.h"
#include "support/event_loop_wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik::testing;
using dravnik::core::splitLines;

namespace {

class ScheduleDeskTest : public ConsoleTest {
protected:
    // Pharmacy 1234 may be open 08:00-20:00 every day; it opened at 08:00.
    void prepare()
    {
        std::filesystem::create_directory(dir / "Cards");
        dir.write("Cards/1234.ini", "[object]\nname=Аптека\n[schedule]\n*=08:00-20:00\ntolerance=0\n");
        dir.write("Arming.txt", "1234;disarmed;14.12.26 08:00:00;-;-;-;-\r\n");
        dir.write("events.txt", "");
    }

    std::vector<std::string> scheduleLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : splitLines(dir.read("events.txt"))) {
            if (line.find(" SCH: ") != std::string::npos) {
                lines.push_back(line.substr(18));
            }
        }
        return lines;
    }

    bool scheduleLinesReach(std::size_t count)
    {
        return waitFor([&] { return scheduleLines().size() >= count; }, 20000);
    }

    int awaitingCount() { return console->get(QStringLiteral("AwaitingCount")).toInt(-1); }
};

} // namespace

TEST_F(ScheduleDeskTest, NotClosedInTimeClosedLateAndOpenedAtNight)
{
    prepare();
    // A Monday, ten seconds before closing time.
    const std::optional<QProcessEnvironment> environment = fakeClockFrom(QStringLiteral("2026-12-14 19:59:50"));
    if (!environment) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    start({}, *environment);

    ASSERT_TRUE(scheduleLinesReach(1));
    EXPECT_EQ(splitLines(dir.read("events.txt")).front(), "14.12.26 20:00:00 SCH: 1234->E454->00->000");
    EXPECT_EQ(awaitingCount(), 1);

    connectTcp();
    ASSERT_EQ(exchange(tcpPort, QByteArray("5010 181234R40101003\x14", 21)), QByteArray("\x06"));
    ASSERT_TRUE(scheduleLinesReach(2));
    ASSERT_EQ(exchange(tcpPort, QByteArray("5010 181234E40101003\x14", 21)), QByteArray("\x06"));
    ASSERT_TRUE(scheduleLinesReach(3));
    EXPECT_EQ(scheduleLines(), (std::vector<std::string>{"SCH: 1234->E454->00->000", "SCH: 1234->R454->00->000",
                                                         "SCH: 1234->E451->00->000"}));
    // The exceptions wait; the restore does not.
    EXPECT_EQ(awaitingCount(), 2);
    const QJsonArray rows = console->get(QStringLiteral("SG.Rows")).toArray();
    QStringList shown;
    for (const QJsonValue& row : rows) {
        const QJsonArray cells = row.toArray();
        if (cells.at(1).toString() == QStringLiteral("SCH")) {
            shown << cells.at(3).toString();
        }
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("E454: Не поставлено під охорону вчасно"),
                                  QStringLiteral("R454: Відновлення-Поставлено під охорону із запізненням"),
                                  QStringLiteral("E451: Знято з охорони поза розкладом")}));
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
    EXPECT_EQ(splitLines(dir.read("Arming.txt")).back().substr(0, 14), "1234;disarmed;");
}

// Noon with the History folder present and missing, on a clock that starts
// just before noon (libfaketime). Missing, the day's journal must stay where
// it is, whole, and reports go on being taken.
#include "console_fixture.h"
#include "support/event_loop_wait.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik::testing;

namespace {

const std::string kOldLine = "12.12.26 09:15:00 TCP: 1234->E130->01->003\r\n";

class NoonHistoryTest : public ConsoleTest, public ::testing::WithParamInterface<bool> {
protected:
    void startJustBeforeNoon()
    {
        // Far enough before noon that even a slow start sets up its day before it.
        const std::optional<QProcessEnvironment> environment = fakeClockFrom(QStringLiteral("2026-12-12 11:59:55"));
        if (!environment) {
            GTEST_SKIP() << "libfaketime is not installed";
        }
        start({}, *environment);
    }

    // Waits for a one-second tick after the one at noon, so the noon tick has ended.
    bool passNoon() { return clockReaches(QStringLiteral("12:00:01")); }
};

} // namespace

TEST_P(NoonHistoryTest, TheJournalMovesOnlyWhenItsHistoryIsWritten)
{
    const bool historyFolder = GetParam();
    dir.write("events.txt", kOldLine);
    if (historyFolder) {
        std::filesystem::create_directory(dir / "History");
    }
    startJustBeforeNoon();
    if (IsSkipped()) {
        return;
    }
    ASSERT_TRUE(passNoon());

    if (historyFolder) {
        EXPECT_EQ(dir.read("History/12.12.26.txt").substr(0, kOldLine.size()), kOldLine);
        EXPECT_EQ(dir.read("events.txt"), "");
        EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(0));
    } else {
        EXPECT_EQ(dir.read("events.txt"), kOldLine);
        EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(1));
        EXPECT_FALSE(std::filesystem::exists(dir / "History"));
    }

    // Reports go on being taken either way.
    connectTcp();
    EXPECT_EQ(exchange(tcpPort, report()), QByteArray("\x06"));
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(historyFolder ? 1 : 2));
    EXPECT_EQ(dir.read("events.txt").substr(historyFolder ? 0 : kOldLine.size(), 8), "12.12.26");
    EXPECT_EQ(panel(3), QString());
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(HistoryFolder, NoonHistoryTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Present" : "Missing"); });

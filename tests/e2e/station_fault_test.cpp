// The monitoring station on the retransmit port stays silent, answers with
// noise, or vanishes with its line while reports are waiting to be
// forwarded: none of them may be lost, and once it is back and the operator
// restarts the port they all go out, in order.
#include "console_fixture.h"
#include "support/serial_pty.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace dravnik::testing;

namespace {

std::string forwarded(const char* zone) { return std::string("5000 185555E13001") + zone + '\x14'; }

class StationFaultTest : public ConsoleTest {
protected:
    // The console knows the station's line by a name that the test points
    // at whichever pseudo-terminal pair is in use.
    void plugIn(const PtyPair& pair)
    {
        std::error_code ignored;
        std::filesystem::remove(line, ignored);
        std::filesystem::create_symlink(pair.a(), line);
    }

    void selectStationPort()
    {
        const QJsonArray items = console->get(QStringLiteral("cbRetPort.Items")).toArray();
        const qsizetype index = items.toVariantList().indexOf(qPath(line));
        ASSERT_GE(index, 0);
        console->send(QStringLiteral("set cbRetPort.ItemIndex %1").arg(index));
        console->send(QStringLiteral("click RetButtonStart"));
        ASSERT_EQ(console->get(QStringLiteral("RetButtonStart.Enabled")), QJsonValue(false));
    }

    std::filesystem::path line = dir / "station-line";
};

} // namespace

TEST_F(StationFaultTest, NoLineIsLostWhenTheStationIsSilentBabblesOrVanishes)
{
    dir.write("events.txt", "");
    auto pair = std::make_unique<PtyPair>();
    ASSERT_TRUE(pair->ready());
    plugIn(*pair);
    start({QStringLiteral("--serial-port"), qPath(line)});
    selectStationPort();
    connectTcp();
    auto station = std::make_unique<PtyPeer>(pair->b());
    ASSERT_TRUE(station->ready());

    // Silent: the first line goes out and, unanswered, goes out again.
    EXPECT_EQ(exchange(tcpPort, report("001")), QByteArray("\x06"));
    EXPECT_EQ(exchange(tcpPort, report("002")), QByteArray("\x06"));
    ASSERT_TRUE(station->waitReceived(21));
    EXPECT_EQ(station->received(), forwarded("001"));
    // Noise is no acknowledgement: the same line comes again.
    ASSERT_TRUE(station->send("\x15noise\x15"));
    ASSERT_TRUE(station->waitReceived(42));
    EXPECT_EQ(station->received(), forwarded("001") + forwarded("001"));
    EXPECT_EQ(console->get(QStringLiteral("RetransmitCursor")), QJsonValue(0));

    // The line is cut while lines wait; reports keep coming meanwhile.
    station.reset();
    pair->cut();
    const QJsonObject told = console->waitForEvent(QStringLiteral("message"));
    EXPECT_EQ(told.value(QStringLiteral("text")).toString(), QStringLiteral("Помилка читання з порта"));
    EXPECT_EQ(console->get(QStringLiteral("RetButtonStart.Enabled")), QJsonValue(true));
    EXPECT_EQ(exchange(tcpPort, report("003")), QByteArray("\x06"));
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(3));
    EXPECT_EQ(console->get(QStringLiteral("RetransmitCursor")), QJsonValue(0));

    // Back again: the operator restarts the port and every line goes out once
    // acknowledged, in order.
    pair = std::make_unique<PtyPair>();
    ASSERT_TRUE(pair->ready());
    plugIn(*pair);
    station = std::make_unique<PtyPeer>(pair->b());
    console->send(QStringLiteral("click RetButtonStart"));
    std::vector<std::string> lines;
    for (std::size_t seen = 0; lines.size() < 3; seen += 21) {
        ASSERT_TRUE(station->waitReceived(seen + 21)) << "after " << lines.size() << " lines";
        const std::string got = station->received().substr(seen, 21);
        if (lines.empty() || lines.back() != got) { // a resend is the same line
            lines.push_back(got);
        }
        ASSERT_TRUE(station->send("\x06"));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{forwarded("001"), forwarded("002"), forwarded("003")}));
    EXPECT_TRUE(waitFor([&] { return console->get(QStringLiteral("RetransmitCursor")) == QJsonValue(3); }));
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

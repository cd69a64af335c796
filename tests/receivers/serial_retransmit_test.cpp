#include "receivers/qt_serial_port.h"
#include "retransmit/heartbeat_line.h"
#include "retransmit/retransmitter.h"

#include "support/serial_pty.h"
#include "support/fakes.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace core = dravnik::core;
using dravnik::receivers::QtSerialPort;
using dravnik::retransmit::Retransmitter;
using dravnik::testing::PtyPair;
using dravnik::testing::PtyPeer;
using dravnik::testing::waitFor;

namespace {

class QtIntervalTimer final : public core::IntervalTimer {
public:
    explicit QtIntervalTimer(QTimer& timer) : m_timer(timer) {}
    void setInterval(int milliseconds) override
    {
        if (milliseconds <= 0) {
            m_timer.stop();
        } else {
            m_timer.setInterval(milliseconds);
        }
    }
    int interval() const override { return m_timer.isActive() ? m_timer.interval() : 0; }

private:
    QTimer& m_timer;
};

// The retransmitter as the desk runs it: its port on one end of a pty pair,
// the station on the other, both timers running.
class SerialRetransmitTest : public ::testing::Test {
protected:
    SerialRetransmitTest()
    {
        dir.write("events.txt", "");
        journal.load();
        QObject::connect(&tick, &QTimer::timeout, &tick, [this] { retransmitter.Timer_RetTimer(); });
        QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [this] { retransmitter.TimerHeartbeatTimer(); });
        tick.start(Retransmitter::kTickMilliseconds);
        heartbeat.start(Retransmitter::kFirstHeartbeatMilliseconds);
    }

    void SetUp() override
    {
        ASSERT_TRUE(pair.ready());
        ASSERT_TRUE(station.ready());
        retransmitter.RetButtonStartClick();
        ASSERT_TRUE(port.connected());
    }

    core::ControlSet& withRetransmitControls()
    {
        Retransmitter::defineControls(controls);
        controls.setItems(controls.at("cbRetPort"), {pair.a()});
        controls.setItemIndex(controls.at("cbRetPort"), 0);
        return controls;
    }
    void journalReport(const std::string& account)
    {
        journal.JournalAppend(" TCP: ", "5010 18" + account + "E13001003\x14");
    }
    static std::string forwarded(const std::string& account) { return "5000 18" + account + "E13001003\x14"; }

    dravnik::testing::TempDir dir;
    dravnik::testing::FakeClock clock;
    core::Journal journal{dir / "events.txt", clock};
    core::ControlSet controls;
    dravnik::testing::RecordingSounds sounds;
    PtyPair pair;
    PtyPeer station{pair.b()};
    QtSerialPort port;
    QTimer tick;
    QTimer heartbeat;
    QtIntervalTimer heartbeatTimer{heartbeat};
    Retransmitter retransmitter{port,           journal, withRetransmitControls(), sounds, heartbeatTimer,
                                [this](int delay, std::function<void()> task) {
                                    QTimer::singleShot(delay, &tick, std::move(task));
                                }};
};

} // namespace

TEST_F(SerialRetransmitTest, StationGetsEachLineAgainEveryThreeSecondsUntilItAcknowledges)
{
    journalReport("0001");
    journalReport("0002");
    ASSERT_TRUE(station.waitReceived(21));
    EXPECT_EQ(station.received(), forwarded("0001"));
    QElapsedTimer sinceFirst;
    sinceFirst.start();

    ASSERT_TRUE(station.waitReceived(42));
    EXPECT_GE(sinceFirst.elapsed(), 2500);
    EXPECT_EQ(station.received(), forwarded("0001") + forwarded("0001"));
    EXPECT_EQ(retransmitter.RetransmitCursor(), 0);

    station.send("\x06");
    ASSERT_TRUE(station.waitReceived(63));
    EXPECT_EQ(station.received().substr(42), forwarded("0002"));
    station.send("\x06");
    EXPECT_TRUE(waitFor([&] { return retransmitter.RetransmitCursor() == 2; }));
    EXPECT_FALSE(retransmitter.forwarding());
}

TEST_F(SerialRetransmitTest, IdleStationGetsHeartbeatsWhoseAnswersAreNoAcknowledgement)
{
    controls.setChecked(controls.at("sCheckHeartEn"), true);
    controls.setText(controls.at("AdvEditPerHeart"), "300");
    ASSERT_TRUE(station.waitReceived(21));
    EXPECT_EQ(station.received(), dravnik::retransmit::kHeartbeatLine);
    EXPECT_EQ(heartbeat.interval(), 300);
    station.forget();

    // Answer every heartbeat at once: that must never move the cursor.
    for (int beats = 0; beats < 3; ++beats) {
        station.send("\x06");
        ASSERT_TRUE(station.waitReceived(21));
        EXPECT_EQ(station.received(), dravnik::retransmit::kHeartbeatLine);
        station.forget();
    }
    EXPECT_EQ(retransmitter.RetransmitCursor(), 0);

    journalReport("0003");
    ASSERT_TRUE(waitFor([&] {
        return station.received().find(forwarded("0003")) != std::string::npos;
    }));
    station.send("\x06");
    EXPECT_TRUE(waitFor([&] { return retransmitter.RetransmitCursor() == 1; }));
}

namespace {

struct LateStation {
    int heartbeatAnswerMilliseconds;
    const char* rate;
};

void PrintTo(const LateStation& station, std::ostream* out)
{
    *out << station.heartbeatAnswerMilliseconds << " ms late at " << station.rate;
}

class LateHeartbeatAnswerTest : public SerialRetransmitTest, public ::testing::WithParamInterface<LateStation> {};

} // namespace

// A station that answers heartbeats late while reports are journaled around
// them: its late 0x06 must never pass for a line's, which would skip a line.
TEST_P(LateHeartbeatAnswerTest, EveryLineReachesTheStationInOrder)
{
    const LateStation station = GetParam();
    const auto rates = core::baudRateItems();
    const auto rate = std::find(rates.begin(), rates.end(), station.rate);
    ASSERT_NE(rate, rates.end());
    controls.setItemIndex(controls.at("cbRetBaudRate"), static_cast<int>(rate - rates.begin()));
    retransmitter.RetButtonStartClick();
    ASSERT_EQ(port.baudRate(), std::stoi(station.rate));
    controls.setChecked(controls.at("sCheckHeartEn"), true);
    controls.setText(controls.at("AdvEditPerHeart"), "150");

    // The station: lines are answered at once, heartbeats late.
    std::vector<std::string> lines;
    std::size_t taken = 0;
    int heartbeats = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        const std::string& got = this->station.received();
        for (; got.size() - taken >= 21; taken += 21) {
            const std::string unit = got.substr(taken, 21);
            if (unit == dravnik::retransmit::kHeartbeatLine) {
                ++heartbeats;
                QTimer::singleShot(station.heartbeatAnswerMilliseconds, &poll, [this] { this->station.send("\x06"); });
            } else {
                lines.push_back(unit);
                this->station.send("\x06");
            }
        }
    });
    poll.start(2);
    ASSERT_TRUE(waitFor([&] { return heartbeats > 0; }));
    const int heartbeatsBefore = heartbeats;

    constexpr int kReports = 12;
    int journaled = 0;
    QTimer reports;
    QObject::connect(&reports, &QTimer::timeout, &reports, [&] {
        journalReport("00" + std::to_string(10 + journaled));
        if (++journaled == kReports) {
            reports.stop();
        }
    });
    reports.start(250);

    ASSERT_TRUE(waitFor([&] { return retransmitter.RetransmitCursor() == kReports; }, 30000));
    std::vector<std::string> expected;
    for (int i = 0; i < kReports; ++i) {
        expected.push_back(forwarded("00" + std::to_string(10 + i)));
    }
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end()); // a resend is no loss
    EXPECT_EQ(lines, expected);
    EXPECT_GT(heartbeats, heartbeatsBefore) << "no heartbeat among the reports: the test proves nothing";
}

INSTANTIATE_TEST_SUITE_P(Stations, LateHeartbeatAnswerTest,
                         ::testing::Values(LateStation{60, "9600"}, LateStation{60, "115200"},
                                           LateStation{500, "9600"}, LateStation{500, "115200"}),
                         [](const auto& info) {
                             return std::to_string(info.param.heartbeatAnswerMilliseconds) + "ms_at_" +
                                    info.param.rate;
                         });

#include "core/journal_line.h"
#include "retransmit/heartbeat_line.h"
#include "retransmit/retransmitter.h"

#include "retransmit/fake_serial_port.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace core = dravnik::core;
namespace retransmit = dravnik::retransmit;
using dravnik::retransmit::Retransmitter;
using dravnik::testing::FakeClock;
using dravnik::testing::FakeSerialPort;
using dravnik::testing::RecordingSounds;
using dravnik::testing::TempDir;

namespace {

// "5010 18" + account + "E" + code + group "01" + zone "003" + DC4
std::string report(const std::string& account, const std::string& code = "130")
{
    return "5010 18" + account + "E" + code + "01003\x14";
}

std::string forwarded(const std::string& account, const std::string& code = "130")
{
    return "5000 18" + account + "E" + code + "01003\x14";
}

class FakeIntervalTimer final : public core::IntervalTimer {
public:
    int period = Retransmitter::kFirstHeartbeatMilliseconds;
    void setInterval(int milliseconds) override { period = milliseconds; }
    int interval() const override { return period; }
};

class RetransmitterTest : public ::testing::Test {
protected:
    RetransmitterTest()
    {
        dir.write("events.txt", "");
        journal.load();
    }

    static core::ControlSet makeControls()
    {
        core::ControlSet set;
        Retransmitter::defineControls(set);
        set.setItems(set.at("cbRetPort"), {"ttyS0", "ttyS1"});
        set.setItemIndex(set.at("cbRetPort"), 1);
        return set;
    }

    void journalReport(const std::string& account, const std::string& code = "130")
    {
        journal.JournalAppend(" TCP: ", report(account, code));
    }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            retransmitter.Timer_RetTimer();
        }
    }
    void runDeferred()
    {
        auto tasks = std::move(deferred);
        deferred.clear();
        for (auto& task : tasks) {
            task();
        }
    }
    void enableHeartbeat(const std::string& period = "500")
    {
        controls.setChecked(controls.at("sCheckHeartEn"), true);
        controls.setText(controls.at("AdvEditPerHeart"), period);
    }

    TempDir dir;
    FakeClock clock;
    core::Journal journal{dir / "events.txt", clock};
    core::ControlSet controls = makeControls();
    FakeSerialPort port;
    RecordingSounds sounds;
    FakeIntervalTimer heartbeatTimer;
    std::vector<int> deferDelays;
    std::vector<std::function<void()>> deferred;
    Retransmitter retransmitter{port,           journal, controls, sounds, heartbeatTimer,
                                [this](int delay, std::function<void()> task) {
                                    deferDelays.push_back(delay);
                                    deferred.push_back(std::move(task));
                                }};
};

} // namespace

TEST(ForwardedLine, CopiesTheJournalFieldsBehindTheStationHeader)
{
    EXPECT_EQ(core::forwardedLine("05.03.24 14:07:00 TCP: 1234->E130->01->003"),
              std::string("5000 181234E13001003\x14"));
    // Copied as they stand, whatever they hold.
    EXPECT_EQ(core::forwardedLine("05.03.24 14:07:00 TST: ab c->Rxyz->  ->!!!"),
              std::string("5000 18ab cRxyz  !!!\x14"));
    for (const std::string bad : {"", "05.03.24 14:07:00 TCP: 1234->E130->01->03",
                                  "05.03.24 14:07:00 TCP: 1234->E130->01->0033"}) {
        EXPECT_EQ(core::forwardedLine(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(retransmit::kHeartbeatLine, std::string("1011") + std::string(11, ' ') + "@" + std::string(4, ' ') + "\x14");
    EXPECT_EQ(retransmit::kHeartbeatLine.size(), 21U);
}

TEST_F(RetransmitterTest, ForwardsOnlyLinesJournaledAfterStartUpAndThoseWaitingWhileClosed)
{
    journalReport("1111");
    retransmitter.setRetransmitCursor(journal.lineCount()); // start-up
    journalReport("2222");                                  // while the port is closed
    tick();
    EXPECT_TRUE(port.written.empty());

    controls.setItemIndex(controls.at("cbRetBaudRate"), 0);
    retransmitter.RetButtonStartClick();
    EXPECT_EQ(port.portName(), "ttyS1");
    EXPECT_EQ(port.baudRate(), 110);
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::Question});
    EXPECT_FALSE(controls.at("RetButtonStart").enabled);
    EXPECT_TRUE(controls.at("RetButtonStop").enabled);

    tick();
    EXPECT_EQ(port.written, std::vector<std::string>{forwarded("2222")});
    EXPECT_TRUE(retransmitter.forwarding());
}

TEST_F(RetransmitterTest, SendsWhenDueAndResendsEveryThirtyTicksUntilAcknowledged)
{
    retransmitter.RetButtonStartClick();
    journalReport("1234");
    tick();
    ASSERT_EQ(port.written.size(), 1U);
    EXPECT_EQ(retransmitter.RetransmitWait(), 1);

    tick(29);
    EXPECT_EQ(port.written.size(), 1U);
    EXPECT_EQ(retransmitter.RetransmitWait(), 30);
    port.arrive("\x15"); // a NAK is no acknowledgement
    tick();
    EXPECT_EQ(port.written, (std::vector<std::string>{forwarded("1234"), forwarded("1234")}));
    EXPECT_EQ(retransmitter.RetransmitWait(), 1);

    tick(10);
    port.arrive("\x06");
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
    EXPECT_EQ(retransmitter.RetransmitWait(), 0);
    EXPECT_FALSE(retransmitter.forwarding());
    tick(100);
    EXPECT_EQ(port.written.size(), 2U);
    EXPECT_EQ(controls.at("GB_RerPort").caption, "COM-port ретранслятор (1|1|0)");
}

TEST_F(RetransmitterTest, AnAcknowledgementCountsOnlyForTheLineThatAwaitsIt)
{
    retransmitter.RetButtonStartClick();
    for (const char* account : {"0001", "0002", "0003"}) {
        journalReport(account);
    }
    port.arrive("\x06"); // nothing sent yet: a stray byte
    EXPECT_EQ(retransmitter.RetransmitCursor(), 0);
    tick();
    port.arrive("\x06\x06\x06");
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
    port.arrive("\x06"); // the next line has not gone out
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
    tick();
    EXPECT_EQ(port.written.back(), forwarded("0002"));
    port.arrive("\x06");
    tick();
    port.arrive("\x06");
    EXPECT_EQ(retransmitter.RetransmitCursor(), 3);
    port.arrive("\x06"); // nothing pending: changes nothing
    EXPECT_EQ(retransmitter.RetransmitCursor(), 3);
    EXPECT_EQ(port.written.size(), 3U);
}

TEST_F(RetransmitterTest, ANegativeAnswerSendsTheLineAgainOnTheNextTick)
{
    retransmitter.RetButtonStartClick();
    journalReport("0001");
    tick();
    tick(5);
    port.arrive("\x15");
    EXPECT_EQ(port.written.size(), 1U);
    tick();
    EXPECT_EQ(port.written, std::vector<std::string>(2, forwarded("0001")));
    EXPECT_EQ(retransmitter.RetransmitWait(), 1);
    port.arrive("\x06");
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
}

TEST_F(RetransmitterTest, CaptionShowsCountCursorAndWaitOnEveryTickEvenWhileClosed)
{
    for (int i = 0; i < 3; ++i) {
        journalReport("0001");
    }
    retransmitter.setRetransmitCursor(1);
    tick();
    EXPECT_EQ(controls.at("GB_RerPort").caption, "COM-port ретранслятор (3|1|0)");
    retransmitter.RetButtonStartClick();
    tick(6);
    EXPECT_EQ(controls.at("GB_RerPort").caption, "COM-port ретранслятор (3|1|5)");
}

TEST_F(RetransmitterTest, LinesOfAnotherLengthAreSkippedOneTickEach)
{
    dir.write("events.txt", "hand-made note\r\n09.12.25 18:30:05 TCP: 5555->E130->01->003\r\n");
    journal.load();
    retransmitter.RetButtonStartClick();
    tick();
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
    EXPECT_EQ(retransmitter.RetransmitWait(), 0);
    tick();
    EXPECT_EQ(port.written, std::vector<std::string>{forwarded("5555")});
}

TEST_F(RetransmitterTest, PeriodicTestsAreDroppedWhenTheBoxIsCheckedAtTheMomentTheLineComesDue)
{
    retransmitter.RetButtonStartClick();
    journalReport("0001", "602");
    journalReport("0002", "602");
    tick();
    EXPECT_EQ(port.written, std::vector<std::string>{forwarded("0001", "602")});

    controls.setChecked(controls.at("CB_RetNotTests"), true);
    tick(30); // the resend comes due: dropped instead
    EXPECT_EQ(port.written.size(), 1U);
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
    tick();
    EXPECT_EQ(retransmitter.RetransmitCursor(), 2);
    EXPECT_EQ(port.written.size(), 1U);
}

TEST_F(RetransmitterTest, WriteFailureIsRaisedAndTheLineCountsAsSent)
{
    retransmitter.RetButtonStartClick();
    journalReport("1234");
    port.failWrites = true;
    EXPECT_THROW(tick(), core::SerialError);
    EXPECT_EQ(retransmitter.RetransmitWait(), 1);
    EXPECT_EQ(retransmitter.RetransmitCursor(), 0);
    port.failWrites = false;
    tick(29);
    EXPECT_TRUE(port.written.empty());
    tick();
    EXPECT_EQ(port.written, std::vector<std::string>{forwarded("1234")});
}

TEST_F(RetransmitterTest, EmptiedJournalRestartsFromItsFirstLine)
{
    retransmitter.RetButtonStartClick();
    journalReport("0001");
    journalReport("0002");
    tick();
    port.arrive("\x06");
    tick();
    port.arrive("\x06");
    ASSERT_EQ(retransmitter.RetransmitCursor(), 2);

    journal.emptyAfterHistory(); // the noon history
    tick();
    EXPECT_EQ(retransmitter.RetransmitCursor(), 0);
    journalReport("0003");
    tick();
    EXPECT_EQ(port.written.back(), forwarded("0003"));
}

TEST_F(RetransmitterTest, EscapeEmptiedListForwardsTheWholeDayAgainAfterTheNextAppend)
{
    retransmitter.RetButtonStartClick();
    journalReport("0001");
    tick();
    port.arrive("\x06");
    journal.clearList();
    tick();
    EXPECT_EQ(retransmitter.RetransmitCursor(), 0);

    journalReport("0002"); // reloads the whole file
    for (const char* account : {"0001", "0002"}) {
        tick();
        EXPECT_EQ(port.written.back(), forwarded(account));
        port.arrive("\x06");
    }
    EXPECT_EQ(retransmitter.RetransmitCursor(), 2);
}

TEST_F(RetransmitterTest, HeartbeatGoesOutOnlyWhenIdleAndItsAnswerIsItsOwn)
{
    enableHeartbeat("500");
    retransmitter.TimerHeartbeatTimer(); // port closed: nothing, the period is not read
    EXPECT_EQ(heartbeatTimer.period, Retransmitter::kFirstHeartbeatMilliseconds);

    retransmitter.RetButtonStartClick();
    retransmitter.TimerHeartbeatTimer();
    EXPECT_EQ(heartbeatTimer.period, 500);
    EXPECT_EQ(port.written, std::vector<std::string>{std::string(retransmit::kHeartbeatLine)});
    EXPECT_TRUE(retransmitter.HeartbeatBusy());
    EXPECT_EQ(deferDelays, std::vector<int>{Retransmitter::kHeartbeatAnswerMilliseconds});

    // During the exchange a line journaled meanwhile waits, however late the
    // station answers; its answer is the heartbeat's, not the line's.
    journalReport("1234");
    tick(5);
    port.arrive("anything");
    EXPECT_TRUE(retransmitter.HeartbeatBusy());
    port.arrive("\x06");
    EXPECT_FALSE(retransmitter.HeartbeatBusy());
    EXPECT_FALSE(port.waiting());
    EXPECT_EQ(retransmitter.RetransmitCursor(), 0);
    EXPECT_EQ(port.written.size(), 1U);
    runDeferred(); // the time-out of an exchange that has ended does nothing

    // Pending, then awaiting its ACK: no heartbeat.
    retransmitter.TimerHeartbeatTimer();
    tick();
    EXPECT_EQ(port.written.back(), forwarded("1234"));
    retransmitter.TimerHeartbeatTimer();
    EXPECT_EQ(port.written.size(), 2U);
    port.arrive("\x06");
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
    retransmitter.TimerHeartbeatTimer();
    EXPECT_EQ(port.written.back(), retransmit::kHeartbeatLine);

    // A station that never answers a heartbeat holds lines back only until the time-out.
    journalReport("5678");
    tick(3);
    EXPECT_EQ(port.written.size(), 3U);
    runDeferred();
    EXPECT_FALSE(retransmitter.HeartbeatBusy());
    tick();
    EXPECT_EQ(port.written.back(), forwarded("5678"));

    // Unchecked: none.
    port.arrive("\x06");
    controls.setChecked(controls.at("sCheckHeartEn"), false);
    retransmitter.TimerHeartbeatTimer();
    EXPECT_EQ(port.written.size(), 4U);
}

TEST_F(RetransmitterTest, HeartbeatPeriodTextIsReadOnEveryTick)
{
    retransmitter.RetButtonStartClick();
    enableHeartbeat("0");
    retransmitter.TimerHeartbeatTimer();
    EXPECT_EQ(heartbeatTimer.period, 0); // stops the timer for good

    heartbeatTimer.period = 777;
    for (const char* bad : {"", "abc", "12a", "-5", "99999999999"}) {
        controls.setText(controls.at("AdvEditPerHeart"), bad);
        EXPECT_THROW(retransmitter.TimerHeartbeatTimer(), std::runtime_error) << bad;
        EXPECT_EQ(heartbeatTimer.period, 777) << bad;
    }
    EXPECT_EQ(port.written.size(), 1U); // only the heartbeat sent with period 0
}

TEST_F(RetransmitterTest, FailedHeartbeatWriteLeavesAcknowledgementsHeard)
{
    retransmitter.RetButtonStartClick();
    enableHeartbeat();
    port.failWrites = true;
    EXPECT_THROW(retransmitter.TimerHeartbeatTimer(), core::SerialError);
    EXPECT_FALSE(retransmitter.HeartbeatBusy());
    port.failWrites = false;
    journalReport("1234");
    tick();
    port.arrive("\x06");
    EXPECT_EQ(retransmitter.RetransmitCursor(), 1);
}

TEST_F(RetransmitterTest, RestartEndsAnExchangeInFlightAndStopKeepsTheQueue)
{
    retransmitter.RetButtonStartClick();
    enableHeartbeat();
    retransmitter.TimerHeartbeatTimer();
    ASSERT_TRUE(retransmitter.HeartbeatBusy());
    retransmitter.RetButtonStartClick();
    EXPECT_FALSE(retransmitter.HeartbeatBusy());
    retransmitter.TimerHeartbeatTimer(); // a new exchange
    ASSERT_EQ(deferred.size(), 2U);
    deferred[0](); // the old exchange's time-out leaves the new one alone
    EXPECT_TRUE(retransmitter.HeartbeatBusy());
    port.arrive("\x06");
    EXPECT_FALSE(retransmitter.HeartbeatBusy());
    deferred.clear();

    journalReport("1234");
    tick(3);
    EXPECT_EQ(retransmitter.RetransmitWait(), 3);

    retransmitter.RetButtonStopClick();
    EXPECT_FALSE(port.connected());
    EXPECT_EQ(sounds.played.back(), core::Sound::Exclamation);
    EXPECT_TRUE(controls.at("RetButtonStart").enabled);
    EXPECT_FALSE(controls.at("RetButtonStop").enabled);
    EXPECT_EQ(retransmitter.RetransmitWait(), 3);
    EXPECT_FALSE(retransmitter.forwarding());

    retransmitter.RetButtonStartClick();
    EXPECT_EQ(retransmitter.RetransmitWait(), 0);
    tick();
    EXPECT_EQ(port.written.back(), forwarded("1234"));
}

TEST_F(RetransmitterTest, FailedOrRefusedStartLeavesEverythingAsItWas)
{
    port.openError = core::kSerialPortBusy;
    try {
        retransmitter.RetButtonStartClick();
        FAIL() << "no error";
    } catch (const core::SerialError& error) {
        EXPECT_STREQ(error.what(), core::kSerialPortBusy);
    }
    EXPECT_TRUE(controls.at("RetButtonStart").enabled);
    EXPECT_FALSE(controls.at("RetButtonStop").enabled);
    EXPECT_TRUE(sounds.played.empty());

    port.openError.reset();
    retransmitter.RetButtonStartClick();
    controls.setItemIndex(controls.at("cbRetBaudRate"), -1); // a stored -1
    EXPECT_THROW(retransmitter.RetButtonStartClick(), core::SerialError);
    EXPECT_TRUE(port.connected());
    EXPECT_EQ(port.baudRate(), 115200);
}

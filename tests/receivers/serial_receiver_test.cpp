#include "receivers/qt_serial_port.h"
#include "receivers/serial_receiver.h"

#include "road_fixture.h"
#include "support/serial_pty.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace core = dravnik::core;
using dravnik::receivers::QtSerialPort;
using dravnik::receivers::SerialReceiver;
using dravnik::testing::PtyPair;
using dravnik::testing::PtyPeer;
using dravnik::testing::waitFor;

namespace {

const std::string kReport = "5010 185555E13001003\x14";
const std::string kJournaled = "09.12.25 18:30:05 COM: 5555->E130->01->003";
const std::string kHeartbeat = "1011           @    \x14";

class SerialReceiverTest : public ::testing::Test, public dravnik::testing::RoadFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.ready());
        ASSERT_TRUE(peer.ready());
        // After the receiver's own handler: counts chunks it has dealt with.
        port.received.connect([this] { ++chunks; });
    }

    // The group's controls, the pty and a port that is not there in the list.
    core::ControlSet& withReceiverControls()
    {
        SerialReceiver::defineControls(controls);
        controls.setItems(controls.at("cbPort"), {pair.a(), pair.a() + "-missing"});
        controls.setItemIndex(controls.at("cbPort"), 0);
        return controls;
    }
    void start()
    {
        receiver.ButtonStartClick();
        ASSERT_TRUE(peer.waitReceived(1));
        ASSERT_EQ(peer.received(), "1");
        peer.forget();
    }
    bool enabled(const char* name) const { return controls.at(name).enabled; }
    // The controls as "Start Port Rate Stop", 1 for enabled.
    std::string controlState() const
    {
        std::string state;
        for (const char* name : {"ButtonStart", "cbPort", "cbBaudRate", "ButtonStop"}) {
            state += enabled(name) ? '1' : '0';
        }
        return state;
    }
    std::string startError()
    {
        try {
            receiver.ButtonStartClick();
        } catch (const core::SerialError& error) {
            return error.what();
        }
        return "started";
    }

    PtyPair pair;
    PtyPeer peer{pair.b()};
    QtSerialPort port;
    core::StatusWarnings warnings{status};
    SerialReceiver receiver{port, withReceiverControls(), sounds, warnings, road};
    int chunks = 0;
};

} // namespace

TEST_F(SerialReceiverTest, StartOpensTheSelectedPortGreetsAndLocksTheSettings)
{
    EXPECT_EQ(controlState(), "1110");
    start();
    EXPECT_TRUE(port.connected());
    EXPECT_EQ(port.portName(), pair.a());
    EXPECT_EQ(port.baudRate(), 115200);
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::Question});
    EXPECT_EQ(controlState(), "0001");

    // Again while open (the operator's key): reopened with the current selection, greeted again.
    controls.setItemIndex(controls.at("cbBaudRate"), 0);
    start();
    EXPECT_EQ(port.baudRate(), 110);

    receiver.ButtonStopClick();
    EXPECT_FALSE(port.connected());
    EXPECT_EQ(sounds.played.back(), core::Sound::Exclamation);
    EXPECT_EQ(controlState(), "1110");
}

TEST_F(SerialReceiverTest, ReportIsJournaledAcknowledgedAndShown)
{
    start();
    peer.send(kReport);
    ASSERT_TRUE(peer.waitReceived(1));
    EXPECT_EQ(peer.received(), "\x06");
    EXPECT_EQ(dir.read("events.txt"), kJournaled + "\r\n");
    EXPECT_EQ(rows(), std::vector<std::string>{"COM 5555 E130: Тривога в зоні"});
    EXPECT_EQ(log, std::vector<std::string>{"reset 5555"});
}

TEST_F(SerialReceiverTest, EveryFrameOfAChunkIsAnsweredAndOnlyReportsAreJournaled)
{
    start();
    const std::string other = "5010 180034R40101002\x14";
    // Each of these, then a marker report: everything answered before comes
    // ahead of the marker's ACK.
    struct Case {
        const char* what;
        std::vector<std::string> writes; // 50 ms apart: one chunk each
        std::string answers;
        int journaled;
    };
    const std::vector<Case> cases = {
        {"two reports and a heartbeat in one write", {kReport + kHeartbeat + other}, "\x06\x06\x06", 2},
        {"a report in two pieces", {kReport.substr(0, 9), kReport.substr(9)}, "\x06", 1},
        {"20 characters, then noise with its end", {kReport.substr(0, 20), "xyz\x14"}, "", 0},
        {"21 characters, no event message", {"1" + kReport.substr(1)}, "", 0},
    };
    int lines = 0;
    for (const Case& c : cases) {
        peer.forget();
        for (const std::string& bytes : c.writes) {
            peer.send(bytes);
            QTest::qWait(50);
        }
        peer.send(kReport);
        const std::string expected = c.answers + "\x06";
        ASSERT_TRUE(peer.waitReceived(expected.size())) << c.what;
        EXPECT_EQ(peer.received(), expected) << c.what;
        lines += c.journaled + 1;
        EXPECT_EQ(journal.JournalLineCount(), lines) << c.what;
    }
    EXPECT_EQ(dir.read("events.txt").substr(0, 44), kJournaled + "\r\n");
}

TEST_F(SerialReceiverTest, AReportMeetingABusyRoadIsDroppedUnanswered)
{
    start();
    ASSERT_TRUE(guard.tryAcquire()); // a TCP report in progress
    peer.send(kReport);
    ASSERT_TRUE(waitFor([&] { return chunks == 1; }));
    guard.release();

    // The first answer the receiver ever gets is for the report sent now.
    peer.send(kReport);
    ASSERT_TRUE(peer.waitReceived(1));
    EXPECT_EQ(peer.received(), "\x06");
    EXPECT_EQ(dir.read("events.txt"), kJournaled + "\r\n");
    EXPECT_EQ(rows().size(), 1U);
}

TEST_F(SerialReceiverTest, AReceiverWaitingForEachAnswerGetsItsHeartbeatsAndEventsThrough)
{
    start();
    for (int round = 0; round < 5; ++round) {
        peer.forget();
        peer.send(kHeartbeat);
        ASSERT_TRUE(peer.waitReceived(1)) << round;
        peer.send(kReport);
        ASSERT_TRUE(peer.waitReceived(2)) << round;
        EXPECT_EQ(peer.received(), "\x06\x06");
    }
    EXPECT_EQ(journal.JournalLineCount(), 5);
    EXPECT_EQ(rows().size(), 5U);
}

TEST_F(SerialReceiverTest, AReceiverThatFallsSilentIsShownOnceUntilItSpeaksAgain)
{
    start();
    const auto tick = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            receiver.secondPassed();
        }
    };
    tick(500);
    EXPECT_EQ(status.panel(3), "") << "a receiver that never sent heartbeats";

    for (int beat = 0; beat < 3; ++beat) {
        peer.send(kHeartbeat);
        ASSERT_TRUE(waitFor([&] { return chunks == beat + 1; }));
        tick(beat < 2 ? 20 : 0);
    }
    sounds.played.clear();
    tick(90);
    EXPECT_EQ(status.panel(3), "");
    tick(1);
    EXPECT_EQ(status.panel(3), "Приймач на COM-порту мовчить!");
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::FaultWave});
    tick(300);
    EXPECT_EQ(sounds.played.size(), 1U);

    peer.send(kReport);
    ASSERT_TRUE(peer.waitReceived(4));
    EXPECT_EQ(status.panel(3), "");

    // Stopping the port forgets the receiver: no warning for a closed port.
    tick(91);
    EXPECT_EQ(status.panel(3), "Приймач на COM-порту мовчить!");
    receiver.ButtonStopClick();
    EXPECT_EQ(status.panel(3), "");
    tick(500);
    EXPECT_EQ(status.panel(3), "");
}

TEST_F(SerialReceiverTest, FailedReportIsDroppedAndTheNextOneIsReceived)
{
    start();
    std::filesystem::remove(dir / "events.txt");
    peer.send(kReport);
    ASSERT_TRUE(waitFor([&] { return chunks == 1; }));
    EXPECT_TRUE(rows().empty());

    dir.write("events.txt", "");
    peer.send(kReport);
    ASSERT_TRUE(peer.waitReceived(1));
    EXPECT_EQ(peer.received(), "\x06");
    EXPECT_EQ(rows().size(), 1U);
    EXPECT_FALSE(guard.held());
}

TEST_F(SerialReceiverTest, FailedStartsChangeNothing)
{
    QtSerialPort holder;
    holder.setPortName(pair.a());
    holder.open();
    struct Case {
        int portIndex;
        int baudIndex;
        const char* message;
    };
    for (const Case& c : {Case{1, 12, core::kSerialNoSuchPort}, Case{0, 12, core::kSerialPortBusy},
                          Case{0, -1, core::kSerialNoBaudRate}}) {
        controls.setItemIndex(controls.at("cbPort"), c.portIndex);
        controls.setItemIndex(controls.at("cbBaudRate"), c.baudIndex);
        EXPECT_EQ(startError(), c.message);
        EXPECT_FALSE(port.connected());
        EXPECT_EQ(controlState(), "1110");
    }
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(SerialReceiverTest, StopOnAClosedPortOpensAndClosesItOnce)
{
    // Before any start the port is the initial COM2, which is not there.
    try {
        receiver.ButtonStopClick();
        FAIL() << "no error";
    } catch (const core::SerialError& error) {
        EXPECT_STREQ(error.what(), core::kSerialNoSuchPort);
    }
    EXPECT_TRUE(sounds.played.empty());

    start();
    receiver.ButtonStopClick();
    // The last port set is there now: opened and closed again.
    receiver.ButtonStopClick();
    EXPECT_FALSE(port.connected());
    EXPECT_EQ(sounds.played.back(), core::Sound::Exclamation);
    EXPECT_EQ(controlState(), "1110");

    // Held by someone else: the error, and the controls stay.
    QtSerialPort holder;
    holder.setPortName(pair.a());
    holder.open();
    EXPECT_THROW(receiver.ButtonStopClick(), core::SerialError);
}

TEST_F(SerialReceiverTest, APortThatVanishesSaysSoAndGivesTheControlsBack)
{
    start();
    std::vector<std::string> lost;
    port.lost.connect([&](const std::string& message) { lost.push_back(message); });
    pair.cut();
    ASSERT_TRUE(waitFor([&] { return !lost.empty(); }));
    EXPECT_EQ(lost, std::vector<std::string>{core::kSerialReadFailed});
    EXPECT_FALSE(port.connected());
    EXPECT_EQ(controlState(), "1110");
    // Stop (Ctrl+0 reaches it even while its button is disabled) does not
    // try to open what is gone.
    EXPECT_NO_THROW(receiver.ButtonStopClick());
    EXPECT_EQ(controlState(), "1110");
    EXPECT_EQ(sounds.played.back(), core::Sound::Exclamation);
}

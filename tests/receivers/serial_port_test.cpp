#include "receivers/qt_serial_port.h"
#include "receivers/serial_port_names.h"

#include "support/serial_pty.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using dravnik::core::SerialError;
using dravnik::receivers::QtSerialPort;
using dravnik::receivers::serialPortNames;
using dravnik::testing::PtyPair;
using dravnik::testing::PtyPeer;
using dravnik::testing::waitFor;

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.ready());
        port.received.connect([this] { ++chunks; });
        port.setPortName(pair.a());
        port.setBaudRate(115200);
    }

    std::string openError(const std::string& name)
    {
        QtSerialPort other;
        other.setPortName(name);
        try {
            other.open();
        } catch (const SerialError& error) {
            return error.what();
        }
        return "opened";
    }

    PtyPair pair;
    QtSerialPort port;
    int chunks = 0;
};

} // namespace

TEST_F(SerialPortTest, OpenFailuresCarryTheOperatorsMessages)
{
    const std::string missing = pair.a() + "-missing";
    EXPECT_EQ(openError(missing), dravnik::core::kSerialNoSuchPort);
    EXPECT_EQ(openError(""), dravnik::core::kSerialNoSuchPort);
    EXPECT_EQ(openError(QtSerialPort::kInitialName), dravnik::core::kSerialNoSuchPort);

    ASSERT_TRUE(port.open());
    EXPECT_EQ(openError(pair.a()), dravnik::core::kSerialPortBusy); // held here already counts as busy
    EXPECT_THROW(port.setPortName(missing), SerialError);
    EXPECT_EQ(port.portName(), pair.a());
}

TEST_F(SerialPortTest, OpenWritesAndClosesOnAPseudoTerminal)
{
    PtyPeer peer(pair.b());
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(port.open()); // no modem lines on a pty: not a failure
    EXPECT_TRUE(port.open());
    EXPECT_TRUE(port.connected());
    port.write("hello");
    EXPECT_TRUE(peer.waitReceived(5));
    EXPECT_EQ(peer.received(), "hello");

    EXPECT_TRUE(port.close());
    EXPECT_TRUE(port.close());
    EXPECT_FALSE(port.connected());
    EXPECT_THROW(port.write("x"), SerialError);
}

TEST_F(SerialPortTest, ChunksEndAtAQuietLineOrAtFourHundredBytes)
{
    PtyPeer peer(pair.b());
    ASSERT_TRUE(port.open());

    const std::string line = "5010 185555E13001003\x14";
    peer.send(line);
    ASSERT_TRUE(waitFor([&] { return chunks == 1; }));
    EXPECT_EQ(port.read(400), line);
    EXPECT_EQ(port.read(400), "");

    // Two writes with the loop running in between: two chunks.
    peer.send("first");
    ASSERT_TRUE(waitFor([&] { return chunks == 2; }));
    peer.send("second");
    ASSERT_TRUE(waitFor([&] { return chunks == 3; }));
    EXPECT_EQ(port.read(400), "first");
    EXPECT_EQ(port.read(400), "second");

    // A long burst: 400, 400, 200; a short read leaves the rest of its chunk.
    std::string burst;
    for (int i = 0; i < 1000; ++i) {
        burst.push_back(static_cast<char>('A' + i % 26));
    }
    peer.send(burst);
    ASSERT_TRUE(waitFor([&] { return chunks == 6; }));
    EXPECT_EQ(port.read(100), burst.substr(0, 100));
    EXPECT_EQ(port.read(400), burst.substr(100, 300));
    EXPECT_EQ(port.read(400), burst.substr(400, 400));
    EXPECT_EQ(port.read(400), burst.substr(800));
}

TEST_F(SerialPortTest, QuietGapGrowsAtLowRates)
{
    // At 110 bit/s three characters take 273 ms: pieces 20 ms apart are one
    // line, with a wide margin for a busy machine.
    port.setBaudRate(110);
    PtyPeer peer(pair.b());
    ASSERT_TRUE(port.open());
    std::thread receiver([&peer] {
        for (const char* piece : {"5010 18", "5555E13", "001003\x14"}) {
            peer.send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool arrived = waitFor([&] { return chunks == 1; });
    receiver.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(port.read(400), "5010 185555E13001003\x14");
}

TEST_F(SerialPortTest, LineStillArrivingWhileTheLoopIsBusyIsNotCut)
{
    port.setBaudRate(110); // a quiet gap of 273 ms
    PtyPeer peer(pair.b());
    ASSERT_TRUE(port.open());
    peer.send("5010 185555");
    QTest::qWait(50); // the first half is in, the gap is being timed
    std::thread receiver([&peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peer.send("E13001003\x14");
    });
    // The loop stalls past the gap; the rest of the line waits in the driver.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    receiver.join();
    ASSERT_TRUE(waitFor([&] { return chunks == 1; }));
    EXPECT_EQ(port.read(400), "5010 185555E13001003\x14");
}

TEST_F(SerialPortTest, VanishedFarEndClosesThePort)
{
    ASSERT_TRUE(port.open());
    pair.cut();
    EXPECT_TRUE(waitFor([&] { return !port.connected(); }));
    EXPECT_EQ(port.read(400), "");
}

TEST(SerialPortNames, ExtraNamesJoinTheListOnceSortedWithoutRegardToCase)
{
    const std::vector<std::string> names = serialPortNames({"COM2", "com10", "COM1", "", "COM2", "Порт"});
    std::vector<std::string> extras;
    for (const std::string& name : names) {
        if (name == "COM1" || name == "com10" || name == "COM2" || name == "Порт") {
            extras.push_back(name);
        }
    }
    EXPECT_EQ(extras, (std::vector<std::string>{"COM1", "com10", "COM2", "Порт"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), ""), 0);
}

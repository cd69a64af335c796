#include "receivers/connection_choice.h"
#include "receivers/sender_gate.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;

namespace {

core::IpAddress address(const char* text) { return core::parseIpAddress(text).value(); }

class SenderGateTest : public ::testing::Test {
protected:
    // Which of the senders the gate admits, as a row of 1 and 0.
    std::string admitted(const std::vector<const char*>& senders)
    {
        std::string row;
        for (const char* sender : senders) {
            row += gate.admits(address(sender)) ? '1' : '0';
        }
        return row;
    }
    const std::string& panel() const { return status.panel(core::StatusWarnings::kPanel); }

    dravnik::testing::TempDir dir;
    core::StatusBar status;
    core::StatusWarnings warnings{status};
    receivers::SenderGate gate{warnings, dir / "Allowed.txt"};
};

} // namespace

TEST_F(SenderGateTest, WithoutAListEveryoneReportsAndAnEditReachesTheSendersAtTheNextTick)
{
    const std::vector<const char*> senders = {"127.0.0.1", "127.0.0.2", "2001:db8::5"};
    EXPECT_EQ(admitted(senders), "111");
    dir.write("Allowed.txt", "; panels of the first floor\r\n");
    gate.secondPassed();
    EXPECT_EQ(admitted(senders), "111") << "notes alone restrict nothing";
    dir.write("Allowed.txt", "127.0.0.1\r\n2001:db8::/64\r\n");
    EXPECT_EQ(admitted(senders), "111") << "the file is looked at once a second, not per sender";
    gate.secondPassed();
    EXPECT_EQ(admitted(senders), "101");
    dir.write("Allowed.txt", "127.0.0.0/30\r\n");
    gate.secondPassed();
    EXPECT_EQ(admitted(senders), "110");
    std::filesystem::remove(dir / "Allowed.txt");
    gate.secondPassed();
    EXPECT_EQ(admitted(senders), "111");
    EXPECT_EQ(panel(), "Поза Allowed.txt: 2, останній 2001:db8::5");
}

TEST_F(SenderGateTest, TheOperatorSeesTheRefusalsOncePerSecond)
{
    dir.write("Allowed.txt", "192.0.2.0/24\r\n");
    gate.secondPassed();
    EXPECT_EQ(panel(), "") << "nothing refused yet";

    int changes = 0;
    status.changed.connect([&](int, const std::string&) { ++changes; });
    EXPECT_EQ(admitted({"192.0.2.9", "203.0.113.1", "203.0.113.1", "::ffff:198.51.100.4"}), "1000");
    EXPECT_EQ(changes, 0) << "a refusal alone does not touch the screen";
    gate.secondPassed();
    EXPECT_EQ(panel(), "Поза Allowed.txt: 3, останній 198.51.100.4");
    gate.secondPassed();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(gate.refusedCount(), 3U);
}

TEST(ConnectionChoiceTest, TheNewcomerClosesTheOldestConnectionOfTheAddressHoldingTheMost)
{
    struct Case {
        const char* what;
        std::vector<const char*> open; // oldest first
        const char* newcomer;
        std::size_t closed;
    };
    const std::vector<Case> cases = {
        {"one connection each: the oldest of all", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, "10.0.0.4", 0},
        {"a single source: its oldest", {"10.0.0.9", "10.0.0.9", "10.0.0.9"}, "10.0.0.9", 0},
        {"a flood behind the panels", {"10.0.0.1", "10.0.0.2", "10.0.0.9", "10.0.0.9"}, "10.0.0.9", 2},
        {"a flood among the panels", {"10.0.0.1", "10.0.0.9", "10.0.0.2", "10.0.0.9"}, "10.0.0.3", 1},
        {"a flood's second connection", {"10.0.0.1", "10.0.0.2", "10.0.0.9"}, "10.0.0.9", 2},
        {"a panel connecting again", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, "10.0.0.2", 1},
        {"two floods of equal size: the older one", {"10.0.0.1", "10.0.0.8", "10.0.0.9", "10.0.0.9", "10.0.0.8"},
         "10.0.0.3", 1},
        {"a mapped IPv4 sender is the same sender", {"10.0.0.1", "::ffff:10.0.0.9", "10.0.0.2"}, "10.0.0.9", 1},
        {"IPv6 senders", {"2001:db8::1", "2001:db8::2", "2001:db8::2"}, "2001:db8::3", 1},
    };
    for (const Case& c : cases) {
        std::vector<core::IpAddress> open;
        for (const char* source : c.open) {
            open.push_back(address(source));
        }
        EXPECT_EQ(receivers::connectionToClose(open, address(c.newcomer)), c.closed) << c.what;
    }
}

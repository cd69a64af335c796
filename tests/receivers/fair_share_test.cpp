#include "receivers/fair_share.h"

#include <gtest/gtest.h>

#include <string>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;

namespace {

core::IpAddress address(const char* text) { return core::parseIpAddress(text).value(); }

// Which of `count` connections of a sender, one every `stepMs` from `startMs`, the pace takes.
std::string taken(receivers::SourcePace& pace, const char* sender, int count, std::int64_t startMs, std::int64_t stepMs)
{
    std::string row;
    for (int i = 0; i < count; ++i) {
        row += pace.admits(address(sender), startMs + i * stepMs) ? '1' : '0';
    }
    return row;
}

} // namespace

TEST(SourcePace, ASenderGetsItsCapAtOnceThenAsManyASecondAndOthersTheirOwn)
{
    receivers::SourcePace pace(receivers::kDefaultSourceCap);
    EXPECT_EQ(taken(pace, "192.0.2.1", 22, 0, 0), std::string(20, '1') + "00") << "a storm: 20 at once";
    EXPECT_EQ(taken(pace, "192.0.2.2", 20, 0, 0), std::string(20, '1')) << "another sender is not held back";
    EXPECT_EQ(taken(pace, "192.0.2.1", 4, 50, 25), "1010") << "then one every 50 ms";
    EXPECT_EQ(taken(pace, "192.0.2.1", 20, 2000, 0), std::string(20, '1')) << "a sender quiet for a second is whole again";

    receivers::SourcePace gateway(200);
    EXPECT_EQ(taken(gateway, "198.51.100.1", 201, 0, 0), std::string(200, '1') + "0")
        << "a raised cap lets a gateway's panels all in after an outage";
    receivers::SourcePace small(3);
    EXPECT_EQ(taken(small, "198.51.100.1", 20, 0, 0), std::string(20, '1')) << "never fewer than 20 at once";
}

TEST(SourcePace, ManySendersAreForgottenOnceTheirAllowanceIsWhole)
{
    receivers::SourcePace pace(receivers::kDefaultSourceCap);
    for (std::uint32_t i = 0; i < 5000; ++i) {
        pace.admits(core::IpAddress::fromIpv4(0x0A000000 + i), i / 10);
    }
    EXPECT_LE(pace.trackedSenders(), 1025U);
}

TEST(FailureWatch, OnlyFailuresForFiveSecondsMakeAConnectionHopeless)
{
    receivers::FailureWatch watch;
    EXPECT_FALSE(watch.failed(1000));
    EXPECT_FALSE(watch.failed(5999));
    watch.passed();
    EXPECT_FALSE(watch.failed(6000)) << "a message that passed starts the count again";
    EXPECT_FALSE(watch.failed(10999));
    EXPECT_TRUE(watch.failed(11000));
}

#include "receivers/receiver_link.h"

#include <gtest/gtest.h>

using dravnik::receivers::ReceiverLink;

namespace {

// Seconds until the link goes silent, or -1 within `limit` seconds.
int secondsUntilSilent(ReceiverLink& link, int limit = 1000)
{
    for (int second = 1; second <= limit; ++second) {
        if (link.secondPassed()) {
            return second;
        }
    }
    return -1;
}

void heartbeatsEvery(ReceiverLink& link, int period, int count)
{
    for (int i = 0; i < count; ++i) {
        link.spoke(true);
        for (int second = 0; second < period; ++second) {
            ASSERT_FALSE(link.secondPassed());
        }
    }
    link.spoke(true);
}

} // namespace

TEST(ReceiverLink, SilenceCountsOnlyAfterAHeartbeatAndAtLeastNinetySeconds)
{
    ReceiverLink quiet;
    quiet.spoke(false); // reports alone say nothing of the link
    EXPECT_EQ(secondsUntilSilent(quiet, 10000), -1);

    ReceiverLink fast;
    heartbeatsEvery(fast, 10, 3);
    EXPECT_EQ(fast.silenceLimit(), 90);
    EXPECT_EQ(secondsUntilSilent(fast), 91);
    EXPECT_TRUE(fast.silent());
    EXPECT_EQ(secondsUntilSilent(fast, 500), -1) << "said once";

    ReceiverLink slow;
    heartbeatsEvery(slow, 60, 2);
    EXPECT_EQ(slow.silenceLimit(), 180);
    EXPECT_EQ(secondsUntilSilent(slow), 181);
}

TEST(ReceiverLink, AnyFrameEndsTheSilenceAndAResetForgetsTheReceiver)
{
    ReceiverLink link;
    heartbeatsEvery(link, 30, 2);
    for (int second = 0; second < 80; ++second) {
        ASSERT_FALSE(link.secondPassed());
    }
    EXPECT_FALSE(link.spoke(false)) << "a report keeps the link alive";
    EXPECT_EQ(secondsUntilSilent(link), 91);
    EXPECT_TRUE(link.spoke(false));
    EXPECT_FALSE(link.silent());

    link.reset();
    EXPECT_EQ(link.silenceLimit(), 0);
    EXPECT_EQ(secondsUntilSilent(link, 10000), -1);
}

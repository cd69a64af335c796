#include "receivers/line_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dravnik::receivers::LineFramer;

namespace {

const std::string kReport = "5010 180012E13001005\x14";
const std::string kOther = "5010 180034R40101002\x14";
const std::string k5555 = "5010 185555E13001005\x14";
const std::string kHeartbeat = "1011           @    \x14";

// The frames handed over for a sequence of reads.
std::vector<std::string> frames(const std::vector<std::string>& reads)
{
    LineFramer framer;
    std::vector<std::string> result;
    for (const std::string& read : reads) {
        framer.append(read);
        while (const auto frame = framer.next()) {
            result.emplace_back(*frame);
        }
    }
    return result;
}

} // namespace

TEST(LineFramer, CutsTheStreamIntoFramesInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::string> frames;
    };
    const std::string legacy = kReport.substr(0, 20) + "$";
    const std::string crInside = "5\r" + kReport.substr(2);
    const Case cases[] = {
        {"one report", {kReport}, {kReport}},
        {"two reports and a heartbeat", {kReport + kHeartbeat + kOther}, {kReport, kHeartbeat, kOther}},
        {"split 20 + 1", {kReport.substr(0, 20), "\x14"}, {kReport}},
        {"split across two reports", {kReport + kOther.substr(0, 10), kOther.substr(10)}, {kReport, kOther}},
        {"a read of 21 beginning with 5 inside a report",
         {k5555.substr(0, 7), k5555.substr(7) + kOther.substr(0, 7), kOther.substr(7)}, {k5555, kOther}},
        {"CR LF ends a line once", {kReport.substr(0, 20) + "\r\n" + kOther}, {kReport.substr(0, 20) + "\r", kOther}},
        {"garbage before a report in one read", {"noise15" + kReport}, {kReport}},
        {"garbage, then a report", {"noise without end", kReport}, {kReport}},
        {"garbage starting like a report", {"5551", kReport}, {kReport}},
        {"a short line is a frame of its own", {"5abc\x14" + kReport}, {"5abc\x14", kReport}},
        {"a whole read of 21 keeps its last byte", {legacy, legacy}, {legacy, legacy}},
        {"... and a terminator inside", {crInside}, {crInside}},
        {"a report ending in $ split over reads", {legacy.substr(0, 7), legacy.substr(7)}, {legacy}},
        {"a lone terminator is no frame", {"\x14\r\n"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frames(c.reads), c.frames) << c.what;
    }
}

TEST(LineFramer, PendingBytesStayBoundedAndFramesWaitUntilTaken)
{
    LineFramer framer;
    int taken = 0;
    const auto takeAll = [&] {
        while (framer.next()) {
            ++taken;
        }
    };
    for (int i = 0; i < 1000; ++i) {
        framer.append(std::string(1000, '1'));
        takeAll();
        EXPECT_LE(framer.pendingSize(), LineFramer::kPendingLimit);
    }
    framer.append(std::string(5000, 'x'));
    takeAll();
    EXPECT_LE(framer.pendingSize(), LineFramer::kPendingLimit);
    framer.append(kReport);
    takeAll();
    EXPECT_EQ(taken, 1);

    // Frames not taken yet stay, in order, behind later reads.
    framer.append(kReport + kOther);
    EXPECT_EQ(framer.next(), kReport);
    framer.append(kHeartbeat);
    EXPECT_EQ(framer.next(), kOther);
    EXPECT_EQ(framer.next(), kHeartbeat);
    EXPECT_EQ(framer.next(), std::nullopt);
    framer.append(kReport.substr(0, 5));
    framer.clear();
    EXPECT_EQ(framer.pendingSize(), 0U);
}

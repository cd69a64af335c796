#include "sim/panel_event.h"
#include "sim/station_log.h"

#include <gtest/gtest.h>

using namespace dravnik::sim;

namespace {

const std::string kLineA("5000 181234E13001003\x14", 21);
const std::string kLineB("5000 181235R40101001\x14", 21);

// Frames and classifies everything that arrives, as the station does.
std::vector<StationLine> hear(StationLog& log, std::string_view bytes)
{
    std::vector<StationLine> lines;
    for (std::string& frame : log.frame(bytes)) {
        lines.push_back(log.classify(std::move(frame)));
    }
    return lines;
}

} // namespace

TEST(StationLog, FramesLinesByTheirTerminatorWhateverTheChunks)
{
    StationLog log;
    EXPECT_TRUE(hear(log, kLineA.substr(0, 7)).empty());
    std::vector<StationLine> lines = hear(log, kLineA.substr(7) + std::string(kHeartbeatLine) + kLineB.substr(0, 20));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, StationLine::Kind::Forwarded);
    EXPECT_EQ(lines[0].bytes, kLineA);
    EXPECT_EQ(lines[1].kind, StationLine::Kind::Heartbeat);
    lines = hear(log, "\x14");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].bytes, kLineB);
    EXPECT_EQ(describeForwarded(lines[0].bytes), " account 1235 event R401 group 01 zone 001");
}

TEST(StationLog, WhatIsNotALineOfTheConsoleIsOther)
{
    const std::string cases[] = {
        std::string("5010 181234E13001003\x14", 21), // a panel's line, not a forwarded one
        std::string("5000 181234E1300100\x14", 20),
        std::string("5000 181234E130010033\x14", 22), // longer than a line before its DC4
        std::string("1011          @    \x14", 20),   // a heartbeat one blank short
        std::string(30, 'x'),                            // noise without a terminator
    };
    for (const std::string& bytes : cases) {
        StationLog log;
        const std::vector<StationLine> lines = hear(log, bytes);
        ASSERT_FALSE(lines.empty()) << bytes;
        EXPECT_EQ(lines[0].kind, StationLine::Kind::Other) << bytes;
        EXPECT_EQ(log.lines(), 0) << bytes;
    }
}

TEST(StationLog, OnlyTheUnacknowledgedLineAgainIsAResend)
{
    StationLog log;
    EXPECT_FALSE(hear(log, kLineA)[0].resend);
    EXPECT_TRUE(hear(log, kLineA)[0].resend); // no answer yet: the console sent it again
    log.acknowledged(kLineA);
    EXPECT_FALSE(hear(log, kLineA)[0].resend); // answered: the same report journaled once more
    EXPECT_FALSE(hear(log, kLineB)[0].resend);
    log.acknowledged(kLineA); // a late answer for an older line does not cover the newer one
    EXPECT_TRUE(hear(log, kLineB)[0].resend);
    hear(log, std::string(kHeartbeatLine));

    EXPECT_EQ(log.lines(), 5);
    EXPECT_EQ(log.resends(), 2);
    EXPECT_EQ(log.newLines(), 3);
    EXPECT_EQ(log.heartbeats(), 1);
    EXPECT_EQ(log.others(), 0);
}

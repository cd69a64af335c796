#include "receivers/udp_datagram.h"

#include <gtest/gtest.h>

#include <string>

using dravnik::receivers::datagramToReportLine;

namespace {

// Account 0012, qualifier byte 0, event 1 3 0, group 0 1, zone 0 and 5.
std::string datagram(std::initializer_list<std::pair<std::size_t, unsigned char>> changes = {})
{
    std::string bytes{"\x00\x00\x01\x02\x00\x00\x00\x01\x03\x00\x00\x01\x00\x00\x05\x00", 16};
    for (const auto& [offset, value] : changes) {
        bytes[offset] = static_cast<char>(value);
    }
    return bytes;
}

} // namespace

TEST(UdpDatagram, ConvertsEachFieldOfTheByteForm)
{
    struct Case {
        std::string bytes;
        std::string line;
    };
    const Case cases[] = {
        {datagram(), "5001 180012E13001005\x14"},
        {datagram({{6, 1}}), "5001 180012E13001005\x14"},
        {datagram({{6, 3}}), "5001 180012R13001005\x14"},
        {datagram({{7, 12}, {12, 15}}), "5001 180012E93001905\x14"}, // 10 to 15 give 9
        {datagram({{14, 10}}), "5001 180012E1300100A\x14"},
        {datagram({{14, 255}}), "5001 180012E130010FF\x14"},
        {datagram({{4, 99}, {5, 99}, {13, 99}, {15, 99}}), "5001 180012E13001005\x14"}, // unused bytes
        // Account bytes of 10 to 15 are hex digits, as the zone's: every field stays in place.
        {datagram({{0, 12}}), "5001 18C012E13001005\x14"},
        {datagram({{0, 10}, {1, 11}, {2, 14}, {3, 15}}), "5001 18ABEFE13001005\x14"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(datagramToReportLine(c.bytes), c.line);
        EXPECT_FALSE(dravnik::receivers::isGarbledEvent(c.bytes));
    }
}

TEST(UdpDatagram, AByteAboveFifteenWhereADigitBelongsIsNoEvent)
{
    for (const std::size_t offset : {0UL, 3UL, 7UL, 12UL}) {
        for (const unsigned char value : {16, 255}) {
            const std::string bytes = datagram({{offset, value}});
            EXPECT_EQ(datagramToReportLine(bytes), std::nullopt) << offset << " " << int{value};
            EXPECT_TRUE(dravnik::receivers::isGarbledEvent(bytes)) << offset;
        }
    }
    EXPECT_FALSE(dravnik::receivers::isGarbledEvent(std::string(15, '\xFF'))) << "not of an event's length";
}

TEST(UdpDatagram, OnlySixteenBytesAreAnEvent)
{
    for (const std::size_t size : {0UL, 1UL, 15UL, 17UL, 8192UL}) {
        EXPECT_EQ(datagramToReportLine(std::string(size, '\x01')), std::nullopt) << size;
    }
}

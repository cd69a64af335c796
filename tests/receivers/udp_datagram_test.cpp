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
        {datagram({{7, 12}, {12, 255}}), "5001 180012E93001905\x14"},
        {datagram({{14, 10}}), "5001 180012E1300100A\x14"},
        {datagram({{14, 255}}), "5001 180012E130010FF\x14"},
        {datagram({{4, 9}, {5, 9}, {13, 9}, {15, 9}}), "5001 180012E13001005\x14"}, // unused bytes
        // Account bytes are not limited: the line grows and fields shift.
        {datagram({{0, 12}}), "5001 1812012E13001005\x14"},
        {datagram({{3, 255}}), "5001 18001255E13001005\x14"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(datagramToReportLine(c.bytes), c.line);
    }
}

TEST(UdpDatagram, OnlySixteenBytesAreAnEvent)
{
    for (const std::size_t size : {0UL, 1UL, 15UL, 17UL, 8192UL}) {
        EXPECT_EQ(datagramToReportLine(std::string(size, '\x01')), std::nullopt) << size;
    }
}

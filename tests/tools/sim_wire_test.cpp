#include "sim/byte_text.h"
#include "sim/dc09_panel.h"
#include "sim/endpoint.h"
#include "sim/panel_event.h"
#include "sim/replies.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dravnik::sim;

TEST(SimWire, ReportLinesAreByteExact)
{
    struct Case {
        PanelEvent event;
        std::string line;
    };
    const Case cases[] = {
        {{}, std::string("5010 181000E13001003\x14", 21)},
        {{"0012", "R401", "02", "017"}, std::string("5010 180012R40102017\x14", 21)},
        {{"00AB", "E6AA", "00", "000"}, std::string("5010 1800ABE6AA00000\x14", 21)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeReportLine(c.event), c.line);
        EXPECT_EQ(makeReportLine(c.event).size(), 21u);
    }
}

TEST(SimWire, DatagramsAreByteExact)
{
    struct Case {
        PanelEvent event;
        std::string datagram;
    };
    // The console turns the first of these into "5001 18" "0012E130010" "05" DC4.
    const Case cases[] = {
        {{"0012", "E130", "01", "005"}, std::string("\0\0\1\2\0\0\1\1\3\0\0\1\0\0\x05\0", 16)},
        {{"0012", "R130", "01", "005"}, std::string("\0\0\1\2\0\0\3\1\3\0\0\1\0\0\x05\0", 16)},
        {{"9876", "P602", "99", "90A"}, std::string("\x09\x08\x07\x06\0\0\1\6\0\2\x09\x09\x09\0\x0A\0", 16)},
        {{"1000", "E130", "01", "1ff"}, std::string("\1\0\0\0\0\0\1\1\3\0\0\1\1\0\xFF\0", 16)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexBytes(makeEventDatagram(c.event)), hexBytes(c.datagram)) << c.event.account << c.event.event;
    }
}

TEST(SimWire, DatagramRefusesWhatItCannotCarry)
{
    const PanelEvent cases[] = {
        {"00AB", "E130", "01", "003"}, // letters in the account
        {"0012", "E6AA", "01", "003"}, // letters in the event code
        {"0012", "E130", "0x", "003"},
        {"0012", "E130", "01", "A03"}, // only the last two zone characters are hex
        {"0012", "E130", "01", "0G3"},
        {"012", "E130", "01", "003"},
    };
    for (const PanelEvent& event : cases) {
        EXPECT_THROW(makeEventDatagram(event), std::invalid_argument) << event.account << event.event << event.zone;
    }
}

TEST(SimWire, ConnectionsCountAccountsOnAsFourDigits)
{
    EXPECT_EQ(numberedAccount(1000, 0), "1000");
    EXPECT_EQ(numberedAccount(1000, 41), "1041");
    EXPECT_EQ(numberedAccount(7, 2), "0009");
    EXPECT_EQ(numberedAccount(9999, 1), "0000");
}

TEST(SimWire, EscapesOnTheCommandLine)
{
    EXPECT_EQ(decodeEscapes("5010\\x14"), std::string("5010\x14"));
    EXPECT_EQ(decodeEscapes("a\\x00b\\\\\\r\\n\\t"), std::string("a\0b\\\r\n\t", 7));
    for (const char* bad : {"\\", "\\x1", "\\xg0", "\\q"}) {
        EXPECT_THROW(decodeEscapes(bad), std::invalid_argument) << bad;
    }
    EXPECT_EQ(printable(std::string("5\\\x14\x06", 4)), "5\\\\\\x14\\x06");
    EXPECT_EQ(decodeEscapes(printable(std::string("\0\x7F\xFFok\\", 6))), std::string("\0\x7F\xFFok\\", 6));
}

TEST(SimWire, Endpoints)
{
    struct Good {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    const Good good[] = {
        {"127.0.0.1:5555", "127.0.0.1", 5555},
        {"localhost:9999", "127.0.0.1", 9999},
        {"0.0.0.0:1", "0.0.0.0", 1},
        {"255.255.255.255:65535", "255.255.255.255", 65535},
    };
    for (const Good& g : good) {
        const Endpoint endpoint = parseEndpoint(g.text);
        EXPECT_EQ(endpoint.host, g.host);
        EXPECT_EQ(endpoint.port, g.port);
    }
    for (const char* bad : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:+5", "example.com:80",
                            "127.0.0:80", "127.0.0.1.5:80", "127.0.0.256:80", "127.00.0.1:80", "[::1]:80", ":80"}) {
        EXPECT_THROW(parseEndpoint(bad), std::invalid_argument) << bad;
    }
}

TEST(SimWire, RepliesOffATcpStream)
{
    struct Case {
        std::string arrived;
        std::optional<std::string> described; // nullopt: wait for more
        std::size_t left;
    };
    const Case cases[] = {
        {"\x06", "ACK (06)", 0},
        {std::string("\x07\x00", 2), "poll (07 00)", 0},
        {"\x07\xA1", "arm (07 A1)", 0},
        {"\x07\xA2", "disarm (07 A2)", 0},
        {"\x07\xA5", "debt (07 A5)", 0},
        {"\x07\xA6", "settlement (07 A6)", 0},
        {"\x07\xA3", "block (07 A3)", 0},
        {"\x07\xA4", "unblock (07 A4)", 0},
        {"\x07\xA7", "virtual output 1 on (07 A7)", 0},
        {"\x07\xA8", "virtual output 1 off (07 A8)", 0},
        {"\x07", std::nullopt, 1},
        {"\x07\x42", "unexpected (07 42)", 0},
        {"\x15", "unexpected (15)", 0},
        {"\x06\x06", "ACK (06)", 1},
        {"", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        std::string buffer = c.arrived;
        const std::optional<Reply> reply = takeReply(Wire::Tcp, buffer);
        EXPECT_EQ(reply ? std::optional<std::string>(describeReply(*reply)) : std::nullopt, c.described) << hexBytes(c.arrived);
        EXPECT_EQ(buffer.size(), c.left) << hexBytes(c.arrived);
    }
}

TEST(SimWire, RepliesOnUdpAndSerial)
{
    std::string datagram = "OK";
    EXPECT_EQ(takeReply(Wire::Udp, datagram)->kind, ReplyKind::Ack);
    datagram = "OK\n";
    EXPECT_EQ(takeReply(Wire::Udp, datagram)->kind, ReplyKind::Unexpected);

    // The console's "1" on opening its port is no answer; the ACK after it is.
    std::string serial = "1";
    EXPECT_FALSE(takeReply(Wire::Serial, serial));
    EXPECT_TRUE(serial.empty());
    serial = "1\x06";
    EXPECT_EQ(takeReply(Wire::Serial, serial)->kind, ReplyKind::Ack);
}

TEST(SimWire, Dc09MessagesAndAnswers)
{
    Dc09PanelOptions options;
    PanelEvent event{"5555", "R401", "02", "017"};
    EXPECT_EQ(dc09Data(options, event), "#5555|3401 02 017");
    EXPECT_EQ(dc09Message(options, event, 7, 1'800'000'000),
              "\n976A003B\"ADM-CID\"0007L0#5555[#5555|3401 02 017]_08:00:00,01-15-2027\r");
    // Successive messages of one panel report successive zones.
    EXPECT_EQ(nthEvent(event, 1).zone, "017");
    EXPECT_EQ(nthEvent(event, 3).zone, "019");
    EXPECT_EQ(nthEvent(event, 984).zone, "001");
    EXPECT_EQ(nthEvent({"5555", "E130", "01", "00C"}, 5).zone, "00C");
    options.token = "SIA-DCS";
    EXPECT_EQ(dc09Data(options, event), "#5555|Nri02/BR017");
    options.data = "Nri1/FA12";
    EXPECT_EQ(dc09Data(options, event), "#5555|Nri1/FA12");
    options.token = "NULL";
    EXPECT_EQ(dc09Data(options, event), "");
    options.key = std::string(16, 'k');
    const std::string encrypted = dc09Message(options, event, 9999, 1'800'000'000);
    EXPECT_EQ(encrypted.substr(9, 19), "\"*NULL\"9999L0#5555[");

    std::string stream = "\n1BC10012\"ACK\"0001L0#1234[]\r\nA5F50025\"NAK\"0000R0L0A0[]_18:59:04,12-12-2026\r\n1BC1";
    std::optional<Reply> reply = takeReply(Wire::Dc09, stream);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, ReplyKind::Ack);
    EXPECT_EQ(describeReply(*reply), "ACK (\\x0A1BC10012\"ACK\"0001L0#1234[]\\x0D)");
    reply = takeReply(Wire::Dc09, stream);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, ReplyKind::Unexpected);
    EXPECT_EQ(describeReply(*reply).substr(0, 4), "NAK ");
    EXPECT_FALSE(takeReply(Wire::Dc09, stream)); // the rest waits for its CR
    stream += "0012\"*ACK\"0002L0#1234[AB]\r";
    EXPECT_EQ(takeReply(Wire::Dc09, stream)->kind, ReplyKind::Ack);
}

// Vectors marked "third party" are byte-exact messages published by other
// DC-09 implementations (receiver test suites and captured panel traffic);
// the rest are built here.
#include "receivers/dc09/aes_cbc.h"
#include "receivers/dc09/crc.h"
#include "receivers/dc09/framer.h"
#include "receivers/dc09/links.h"
#include "receivers/dc09/message.h"
#include "receivers/dc09/sia_keys.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace dravnik::receivers;

namespace {

std::string bytes(std::string_view hex) { return fromHex(hex).value(); }

// A framed message without its LF and CR.
std::string unframed(const std::string& framed) { return framed.substr(1, framed.size() - 2); }

// 2015-06-22 15:12:40 UTC and friends.
std::int64_t at(std::string_view stamp) { return parseDc09Timestamp(stamp).value(); }

} // namespace

TEST(Dc09Crc, ThirdPartyMessages)
{
    const struct {
        std::string_view message;
        std::uint16_t crc;
    } cases[] = {
        {R"("NAK"0000R0L0A0[]_10:10:18,07-30-2024)", 0xE563}, // captured from a panel's receiver
        {R"("NAK"0000R0L0A0[]_16:09:09,04-14-2015)", 0x3C83},
        {R"("ACK"0001L0#7099[])", 0xA62A},
        {R"("ADM-CID"0001L0#7099[#7099|1628 01 000])", 0xB0AC},
        {R"("SIA-DCS"0001L0#1234[#1234|Nri1/BA12])", 0x68AF},
        {R"("NULL"0000RC0FFDL1234#080027E62A64[]_13:40:27,06-22-2015)", 0xC26E},
        {R"("SIA-DCS"0000RC0FFDL1234#080027E62A64[#080027E62A64|NHB0003][X115000][X115000][X115000]_13:53:11,06-22-2015)",
         0x7C37},
        {"", 0x0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dc09Crc(c.message), c.crc) << c.message;
    }
}

TEST(Dc09Frame, HeaderFieldsAsReceived)
{
    // Third party: lower-case CRC and receiver digits, no R field, extended data.
    Dc09Parse parse =
        parseDc09Frame(R"(7ea80059"SIA-DCS"0000Rc0ffdL1234#080027E62A64[#080027E62A64|NHB0003][E115000]_09:00:13,06-23-2015)");
    ASSERT_EQ(parse.fault, Dc09Fault::None);
    EXPECT_EQ(parse.header.token, "SIA-DCS");
    EXPECT_FALSE(parse.header.encrypted);
    EXPECT_EQ(parse.header.sequence, "0000");
    EXPECT_EQ(parse.header.receiver, "c0ffd");
    EXPECT_EQ(parse.header.prefix, "1234");
    EXPECT_EQ(parse.header.account, "080027E62A64");
    EXPECT_EQ(parse.header.body, "#080027E62A64|NHB0003][E115000]_09:00:13,06-23-2015");

    parse = parseDc09Frame(R"(B0AC0027"ADM-CID"0001L0#7099[#7099|1628 01 000])");
    ASSERT_EQ(parse.fault, Dc09Fault::None);
    EXPECT_EQ(parse.header.receiver, std::nullopt);
    EXPECT_EQ(parse.header.prefix, "0");
    EXPECT_EQ(parse.header.sequence, "0001");

    parse = parseDc09Frame(
        R"(CAC10064"*NULL"0000RC0FFDL1234#080027E62A64[70D7DC480FA7DC0DE428CE02447BA2E2981A161EA14CB780D2CD917208059E11)");
    ASSERT_EQ(parse.fault, Dc09Fault::None);
    EXPECT_TRUE(parse.header.encrypted);
    EXPECT_EQ(parse.header.token, "NULL");
}

TEST(Dc09Frame, Faults)
{
    const struct {
        std::string_view frame;
        Dc09Fault fault;
    } cases[] = {
        {R"(0000006b"SIA-DCS"0000RC0FFDL1234#080027E62A64[#080027E62A64|NHB0003]_13:53:11,06-22-2015)", Dc09Fault::Length},
        {R"(00000050"SIA-DCS"0000RC0FFDL1234#080027E62A64[#080027E62A64|NHB0003]_13:53:11,06-22-2015)", Dc09Fault::Crc},
        {R"(B0AC0099"ADM-CID"0001L0#7099[#7099|1628 01 000])", Dc09Fault::Length},
        {R"(01fc003g"ACK"0000Rc0ffdL1234#080027E62A64[]_12:10:40,06-22-2015)", Dc09Fault::Layout},
        {"", Dc09Fault::Layout},
        {"B0AC0027", Dc09Fault::Layout},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDc09Frame(c.frame).fault, c.fault) << c.frame;
    }
    // CRC and length right, fields wrong: each one a layout fault.
    for (const std::string_view message : {R"("ADM-CID"01L0#7099[])", R"("ADM-CID"0001L0#70[])", R"("ADM-CID"0001L0#7099-[])",
                                           R"("ADM-CID"0001L0#7099)", R"(""0001L0#7099[])", R"("NULL"0001L0#12345678901234567[])"}) {
        const std::string frame = frameDc09Message(message);
        EXPECT_EQ(parseDc09Frame(std::string_view(frame).substr(1, frame.size() - 2)).fault, Dc09Fault::Layout) << message;
    }
}

TEST(Dc09Answers, ByteExact)
{
    Dc09Parse parse = parseDc09Frame(R"(B0AC0027"ADM-CID"0001L0#7099[#7099|1628 01 000])");
    EXPECT_EQ(dc09Reply("ACK", parse.header), "\nA62A0012\"ACK\"0001L0#7099[]\r"); // third party
    EXPECT_EQ(dc09Nak(at("_16:09:09,04-14-2015")), "\n3C830025\"NAK\"0000R0L0A0[]_16:09:09,04-14-2015\r");
    EXPECT_EQ(dc09Nak(at("_10:10:18,07-30-2024")), "\nE5630025\"NAK\"0000R0L0A0[]_10:10:18,07-30-2024\r");

    parse = parseDc09Frame(R"(7ea80059"SIA-DCS"0000Rc0ffdL1234#080027E62A64[#080027E62A64|NHB0003][E115000]_09:00:13,06-23-2015)");
    const std::string duh = dc09Reply("DUH", parse.header);
    EXPECT_EQ(duh.substr(9), "\"DUH\"0000Rc0ffdL1234#080027E62A64[]\r");
    EXPECT_EQ(parseDc09Frame(std::string_view(duh).substr(1, duh.size() - 2)).fault, Dc09Fault::None);
}

TEST(Dc09Aes, ThirdPartyEncryptedMessages)
{
    const struct {
        std::string_view frame;
        std::string_view key;
        std::string_view data;
        std::string_view stamp;
    } cases[] = {
        {R"(E88800a7"*SIA-DCS"0000RC0FFDL1234#080027E62A64[A054F111518361720BAB126501C6D994CD9151D2C84881C0FEA933A0790F49A9236EBD45F2AED32FAA252EB1AA18FC3CDEDE2452F33185E5931D31308D9B9882)",
         "ABCDABCDABCDABCDABCDABCDABCDABCD", "NHB0003", "_15:12:40,06-22-2015"},
        {R"(CAC10064"*NULL"0000RC0FFDL1234#080027E62A64[70D7DC480FA7DC0DE428CE02447BA2E2981A161EA14CB780D2CD917208059E11)",
         "ABCDABCDABCDABCDABCDABCDABCDABCD", "", "_13:43:09,06-22-2015"},
        // Encrypted ACKs as receivers sent them: pad, "|]", the receiver's time.
        {R"(E34C0062"*ACK"0001R5678L1234#080027E62A64[14F088FF5DCB19D1908069507EAB97C7CDB20F1C6EFA550BB59864D54B2DFA1C)",
         "ABCDABCDABCDABCDABCDABCDABCDABCD", "", "_16:08:12,04-14-2015"},
        {R"(02B70063"*ACK"0000RC0FFDL1234#00900B376AB6[5F1BEAF37775DEC5F901894BDD25D9565C122B2BBAAD72E84E23B8F75554EF8C)",
         "28376EF26E782E1A4A160E3276E5FB93", "", "_08:06:26,04-27-2015"},
    };
    for (const auto& c : cases) {
        const Dc09Parse parse = parseDc09Frame(c.frame);
        ASSERT_EQ(parse.fault, Dc09Fault::None) << c.frame;
        const std::string clear = aesCbcDecrypt(bytes(c.key), bytes(parse.header.body));
        const std::optional<std::string_view> body = unpaddedBody(clear);
        ASSERT_TRUE(body) << c.frame;
        const std::optional<Dc09Content> content = parseDc09Content(*body);
        ASSERT_TRUE(content) << *body;
        EXPECT_EQ(content->data, c.data);
        EXPECT_EQ(content->timestamp, at(c.stamp));
    }
    // A wrong key gives bytes without the layout.
    const Dc09Parse parse = parseDc09Frame(cases[0].frame);
    const std::string wrong = aesCbcDecrypt(bytes("ABCDABCDABCDABCDABCDABCDABCDABCE"), bytes(parse.header.body));
    const std::optional<std::string_view> body = unpaddedBody(wrong);
    EXPECT_TRUE(!body || !parseDc09Content(*body));
}

TEST(Dc09Aes, KeyLengthsAgainstPublishedVectors)
{
    // NIST SP 800-38A F.2.3 and F.2.5 (CBC-AES192 and -AES256), the first
    // plain block XORed with the published IV, since DC-09's IV is zero.
    const std::string clear = bytes("6bc0bce12a459991e134741a7f9e1925ae2d8a571e03ac9c9eb76fac45af8e51");
    EXPECT_EQ(toHex(aesCbcEncrypt(bytes("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b"), clear)),
              "4F021DB243BC633D7178183A9FA071E8B4D9ADA9AD7DEDF4E5E738763F69145A");
    EXPECT_EQ(toHex(aesCbcEncrypt(bytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"), clear)),
              "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D");
    EXPECT_EQ(aesCbcDecrypt(bytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
                            bytes("F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D")),
              clear);
    EXPECT_THROW(aesCbcEncrypt(std::string(15, 'k'), clear), std::invalid_argument);
    EXPECT_THROW(aesCbcEncrypt(std::string(16, 'k'), "short"), std::invalid_argument);

    const std::string pad = randomPad(16);
    EXPECT_EQ(pad.size(), 16U);
    EXPECT_EQ(pad.find_first_of("|[]"), std::string::npos);
    EXPECT_EQ(dc09PadLength(22), 10U);
    EXPECT_EQ(dc09PadLength(32), 16U);
}

TEST(Dc09Time, StampsAndWindow)
{
    EXPECT_EQ(formatDc09Timestamp(0), "_00:00:00,01-01-1970");
    EXPECT_EQ(at("_15:12:40,06-22-2015"), 1434985960);
    EXPECT_EQ(formatDc09Timestamp(1434985960), "_15:12:40,06-22-2015");
    EXPECT_EQ(formatDc09Timestamp(at("_23:59:59,02-29-2024")), "_23:59:59,02-29-2024");
    for (const std::string_view bad : {"_24:00:00,01-01-2020", "_12:60:00,01-01-2020", "_12:00:00,02-29-2023",
                                       "_12:00:00,13-01-2020", "12:00:00,01-01-2020_", "_12:00:00,01-01-20",
                                       "_1a:00:00,01-01-2020", "_12-00:00,01-01-2020"}) {
        EXPECT_EQ(parseDc09Timestamp(bad), std::nullopt) << bad;
    }
    const std::int64_t now = 1'800'000'000;
    EXPECT_TRUE(withinDc09Window(now - 40, now));
    EXPECT_FALSE(withinDc09Window(now - 41, now));
    EXPECT_TRUE(withinDc09Window(now + 20, now));
    EXPECT_FALSE(withinDc09Window(now + 21, now));
}

TEST(Dc09Content, Blocks)
{
    std::optional<Dc09Content> content = parseDc09Content("#1234|Nri1/BA01][X030E10][Y050E45]_12:00:00,01-01-2026");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->account, "1234");
    EXPECT_EQ(content->data, "Nri1/BA01");
    EXPECT_EQ(content->extended, (std::vector<std::string>{"X030E10", "Y050E45"}));
    EXPECT_TRUE(content->timestamp);

    content = parseDc09Content("|Nri1/CL501]");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->account, std::nullopt);
    EXPECT_EQ(content->data, "Nri1/CL501");
    EXPECT_EQ(content->timestamp, std::nullopt);

    EXPECT_EQ(parseDc09Content("]")->data, "");
    for (const std::string_view bad : {"#1234|BA01", "#1234BA01]", "BA01]junk", "BA01][X1", "BA01]_12:00"}) {
        EXPECT_FALSE(parseDc09Content(bad)) << bad;
    }
}

TEST(Dc09Framer, StreamsCutAtLfAndCr)
{
    std::vector<std::string> frames;
    const auto collect = [&frames](std::string_view frame) {
        frames.emplace_back(frame);
        return true;
    };
    Dc09Framer framer;
    framer.feed("junk\nA\r\nB\r\n", collect);                      // several in one read, junk before
    framer.feed("C1", collect);                                    // one split over reads
    framer.feed("C2\r", collect);
    framer.feed("\nlost\nD\r", collect);                           // an LF restarts the message
    framer.feed("\n" + std::string(Dc09Framer::kMaxFrame + 1, 'x'), collect); // too long: dropped
    framer.feed("\r\nE\r", collect);
    EXPECT_EQ(frames, (std::vector<std::string>{"A", "B", "C1C2", "D", "E"}));
    EXPECT_EQ(framer.pendingSize(), 0U);

    frames.clear();
    framer.feed("\nA\r\nB\r", [&frames](std::string_view frame) {
        frames.emplace_back(frame);
        return false; // stop after the first
    });
    EXPECT_EQ(frames, (std::vector<std::string>{"A"}));

    EXPECT_EQ(datagramFrame("\nABC\r"), "ABC");
    EXPECT_EQ(datagramFrame("ABC\r"), "ABC");
    EXPECT_EQ(datagramFrame("ABC"), "ABC");
    EXPECT_EQ(datagramFrame(std::string_view("\nABC\r\0", 6)), "ABC");
}

TEST(Dc09Framer, WhatRealPanelsWrite)
{
    // A binary CRC that holds a CR or an LF byte.
    std::string withCr;
    std::string withLf;
    for (int sequence = 0; sequence < 10000 && (withCr.empty() || withLf.empty()); ++sequence) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", sequence);
        const std::string frame = frameDc09Message(std::string("\"NULL\"") + number + "L0#1234[]", {.binaryCrc = true});
        const std::string crc = frame.substr(1, 2);
        if (withCr.empty() && crc.find('\r') != std::string::npos) {
            withCr = frame;
        } else if (withLf.empty() && crc.find('\n') != std::string::npos) {
            withLf = frame;
        }
    }
    ASSERT_FALSE(withCr.empty());
    ASSERT_FALSE(withLf.empty());
    const std::string plain = frameDc09Message(R"("ADM-CID"0001L0#7099[#7099|1628 01 000])");
    const std::string bare = unframed(plain);

    std::vector<std::string> frames;
    const auto collect = [&frames](std::string_view frame) {
        frames.emplace_back(frame);
        return true;
    };
    Dc09Framer framer;
    framer.feed(withCr + withLf, collect);
    framer.feed("\x02\x7F" + plain, collect); // some communicators send bytes before the LF
    framer.feed(bare, collect);                // a whole message without LF and CR in one write
    framer.feed(bare + "\r", collect);         // without LF
    framer.feed("\n" + bare, collect);         // without CR: taken once it reads whole
    framer.feed(bare.substr(0, 12), collect);  // without LF and CR, split over writes
    framer.feed(bare.substr(12), collect);
    framer.feed("not a message", collect);
    EXPECT_EQ(frames, (std::vector<std::string>{unframed(withCr), unframed(withLf), bare, bare, bare, bare, bare}));
    EXPECT_EQ(framer.pendingSize(), 0U);
    EXPECT_EQ(datagramFrame(withCr), unframed(withCr));
    EXPECT_EQ(datagramFrame(bare), bare);
}

TEST(Dc09Frame, FormsRealPanelsSend)
{
    // Each as its source reported it, the CRC over the message as it came.
    const struct {
        std::string source;
        std::string frame;
        Dc09Framing framing;
        std::optional<std::string> receiver;
        std::optional<std::string> prefix;
        std::optional<std::string> account;
    } cases[] = {
        // eavanvalkenburg/pysiaalarm tests/test_sia_package.py: the length in decimal digits (0x2F).
        {"pysiaalarm test vector", R"(57150047"ADM-CID"0247R4F39L4F39#4F39[#4F39|3401 01 057])",
         {.decimalLength = true}, "4F39", "4F39", "4F39"},
        // ELDES panels: CRC and length count the CR.
        {"ELDES, CR counted", R"(F19A002B"ADM-CID"0056L9999#9999[#9999|1900 00 001])", {.countsCr = true}, std::nullopt, "9999",
         "9999"},
        {"ELDES, line 0", R"(BCD30028"ADM-CID"1533L0#4F39[#4F39|1412 00 000])", {.countsCr = true}, std::nullopt, "0",
         "4F39"},
        // Trikdis E16 (the 2012 edition of DC-09): the CRC as two binary bytes
        // (the log shows "K" and "0n" of them).
        {"Trikdis E16 link test", "\xD1\x4B" R"(0029"NULL"0000R1L1#9413[]_23:05:28,08-30-2023)", {.binaryCrc = true}, "1", "1",
         "9413"},
        {"Trikdis E16 event", "\x30\x6E" R"(003D"ADM-CID"0002R1L1#9413[#9413|1602 99 999]_23:05:30,08-30-2023)",
         {.binaryCrc = true}, "1", "1", "9413"},
        // G90B-PLUS: an L field without digits.
        {"G90B-PLUS", R"(78FC003B"SIA-DCS"0001L#22334455[#22334455|NCQ1]_14:33:53,02-09-2020)", {}, std::nullopt,
         "", "22334455"},
        // eavanvalkenburg/pysiaalarm tests (case_op), framed here: the account in the data only.
        {"pysiaalarm case_op", unframed(frameDc09Message(R"("SIA-DCS"4738R0001L0001[#006969|Nri04/OP001NM])")), {},
         "0001", "0001", std::nullopt},
        // Focus FC-7688: an account of letters that are no hex digits.
        {"Focus FC-7688", R"(7A28002F"ADM-CID"6616R0L0#foc7688[#foc7688|1351 01 000])", {}, "0", "0", "foc7688"},
        // Lupus: the length in lower case.
        {"Lupus", R"(9B3C004d"SIA-DCS"0047L0#100200[#100200|Nti10:01:00/da08-18-24/RP]_10:01:00,08-18-2024)",
         {}, std::nullopt, "0", "100200"},
    };
    for (const auto& c : cases) {
        const Dc09Parse parse = parseDc09Frame(c.frame);
        ASSERT_EQ(parse.fault, Dc09Fault::None) << c.source;
        EXPECT_EQ(parse.header.framing, c.framing) << c.source;
        EXPECT_EQ(parse.header.receiver, c.receiver) << c.source;
        EXPECT_EQ(parse.header.prefix, c.prefix) << c.source;
        EXPECT_EQ(parse.header.account, c.account) << c.source;
        // The answer is framed as the message was, and reads back so.
        const std::string ack = dc09Reply("ACK", parse.header);
        const Dc09Parse answer = parseDc09Frame(std::string_view(ack).substr(1, ack.size() - 2));
        ASSERT_EQ(answer.fault, Dc09Fault::None) << c.source;
        EXPECT_EQ(answer.header.framing, c.framing) << c.source;
        EXPECT_EQ(dc09Addressing(answer.header), dc09Addressing(parse.header)) << c.source;
    }
    // What stays refused: a CRC that does not match in any form, a length that counts nothing.
    EXPECT_EQ(parseDc09Frame(R"(90820051"SIA-DCS"4738R0001L0001[#006969|Nri04/OP001NM])").fault, Dc09Fault::Length);
    EXPECT_EQ(parseDc09Frame(R"(9082002E"SIA-DCS"4738R0001L0001[#006969|Nri04/OP001NM])").fault, Dc09Fault::Crc);
    EXPECT_EQ(parseDc09Frame(R"(F19A002A"ADM-CID"0056L9999#9999[#9999|1900 00 001])").fault, Dc09Fault::Crc);
    EXPECT_EQ(parseDc09Frame("\xD1\x4C" R"(0029"NULL"0000R1L1#9413[]_23:05:28,08-30-2023)").fault, Dc09Fault::Crc);
    EXPECT_EQ(dc09Nak(at("_16:09:09,04-14-2015"), {.binaryCrc = true}),
              "\n\x3C\x83" "0025\"NAK\"0000R0L0A0[]_16:09:09,04-14-2015\r");
}

TEST(Dc09Aes, PadsAsSendersWriteThem)
{
    const std::string rest = "|#1234|Nri1/BA01]_12:00:00,01-01-2026";
    const std::string binaryBlock = bytes("9A10D286C0384689520F7ACDB0E1F2A3");
    const struct {
        std::string name;
        std::string clear;
        std::optional<std::string> body;
    } cases[] = {
        {"printable pad", std::string(11, 'x') + rest, rest.substr(1)},
        {"binary pad of the standard's examples", binaryBlock.substr(0, 11) + rest, rest.substr(1)},
        {"NUL bytes", std::string(11, '\0') + rest, rest.substr(1)},
        // eavanvalkenburg/pysiaalarm tests (case_null): pad straight into "]".
        {"pad into ]", std::string(11, 'p') + "]_18:24:52,07-05-2020", "]_18:24:52,07-05-2020"},
        {"a whole block of pad", std::string(16, 'x') + rest, rest.substr(1)},
        // jvanovost/dc09_spt pads with 17 bytes from 0x14 to 0x7D where one would do.
        {"dc09_spt's 17", std::string(16, '\x14') + "}" + rest, rest.substr(1)},
        {"no pad", rest, std::nullopt},
        {"17 other bytes", binaryBlock + "x" + rest, std::nullopt},
        // A block put before a recorded message makes its pad too long.
        {"a block before the pad", binaryBlock + std::string(11, 'x') + rest, std::nullopt},
        {"a bracket first", std::string(11, 'x') + "[" + rest, std::nullopt},
        {"no end of pad", std::string(48, 'x'), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unpaddedBody(c.clear), c.body) << c.name;
    }

    // eavanvalkenburg/pysiaalarm tests (case_null), key "AAAAAAAAAAAAAAAA" as the bytes of its letters.
    const Dc09Parse parse = parseDc09Frame(
        R"(76D80055"*NULL"0000R0L0#AAAB[B4BC8B40D0E6D959D6BEA78E88CC0B2155741A3C44FBB96D476A3E557CAD64D9)");
    ASSERT_EQ(parse.fault, Dc09Fault::None);
    const std::string clear = aesCbcDecrypt(std::string(16, 'A'), bytes(parse.header.body));
    const std::optional<std::string_view> body = unpaddedBody(clear);
    ASSERT_TRUE(body);
    const std::optional<Dc09Content> content = parseDc09Content(*body);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->data, "");
    EXPECT_EQ(content->timestamp, at("_18:24:52,07-05-2020"));
}

TEST(Dc09Links, FromExtendedData)
{
    const struct {
        std::vector<std::string> extended;
        std::vector<std::string> links;
    } cases[] = {
        // Ajax: photos of a verification.
        {{"Vhttps://ajax-sample.com/first_photo.jpg,https://ajax-sample.com/second_photo.jpg"},
         {"https://ajax-sample.com/first_photo.jpg", "https://ajax-sample.com/second_photo.jpg"}},
        {{"X030E10", "Y050E45", "Vrtsp://192.0.2.5/clip"}, {"rtsp://192.0.2.5/clip"}},
        {{"RHTTPS://example.org/a"}, {"HTTPS://example.org/a"}},
        {{"V https://example.org/a , http://example.org/b"}, {"https://example.org/a", "http://example.org/b"}},
        {{"Vjavascript:alert(1)", "Vfile:///etc/passwd", "Vhttps://a b", "Vhttps://"}, {}},
        {{"Vhttps://example.org/\x01"}, {}},
        {{"RLivingRoom", "M0026B9E4268B", ""}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dc09Links(c.extended), c.links) << c.extended.front();
    }
    EXPECT_EQ(dc09Links({std::string("V") + std::string(20, ',') + "http://a/1,http://a/2,http://a/3,http://a/4,"
                                                                   "http://a/5,http://a/6,http://a/7,http://a/8,"
                                                                   "http://a/9"})
                  .size(),
              kMaxLinks);
}

TEST(SiaKeys, FileLines)
{
    const std::string key128(32, 'A');
    const std::string key192(48, 'b');
    const std::string key256(64, '0');
    const SiaKeyTable table = SiaKeyTable::parse("; keys of the objects\r\n"
                                                 "1234 " + key128 + "\r\n"
                                                 "\t001235\t" + key192 + "  ; the bank\r\n"
                                                 "12ab " + key256 + "\r\n"
                                                 "1234 " + key256 + "\r\n" // the first line counts
                                                 "\r\n"
                                                 "* " + key128 + "\r\n");
    EXPECT_EQ(table.find("1234")->key, bytes(key128));
    EXPECT_EQ(table.find("001234")->key, bytes(key128));
    EXPECT_EQ(table.find("1235")->key, bytes(key192));
    EXPECT_EQ(table.find("12AB")->key, bytes(key256));
    EXPECT_EQ(table.find("4321")->key, bytes(key128)); // "*"
    EXPECT_EQ(SiaKeyTable::parse("1234 " + key128).find("4321"), std::nullopt);
    EXPECT_FALSE(table.find("1234")->encryptedOnly);
    EXPECT_FALSE(table.find("4321")->encryptedOnly);
    EXPECT_TRUE(table.badLines().empty());

    // "!" after the key, alone or glued to it: the account reports only encrypted.
    const SiaKeyTable strict = SiaKeyTable::parse("1234 " + key128 + " !\r\n"
                                                  "1235 " + key128 + "\r\n"
                                                  "1237 " + key128 + "!\r\n"
                                                  "*\t" + key256 + "\t!\r\n");
    EXPECT_TRUE(strict.badLines().empty());
    EXPECT_TRUE(strict.find("1234")->encryptedOnly);
    EXPECT_EQ(strict.find("1234")->key, bytes(key128));
    EXPECT_FALSE(strict.find("1235")->encryptedOnly);
    EXPECT_TRUE(strict.find("1237")->encryptedOnly);
    EXPECT_EQ(strict.find("1237")->key, bytes(key128));
    EXPECT_TRUE(strict.find("4321")->encryptedOnly);
}

TEST(SiaKeys, ABadLineIsCountedAndGivesItsAccountNothing)
{
    const std::string key128(32, 'A');
    const SiaKeyTable table = SiaKeyTable::parse("1236 0123\r\n"              // not a key
                                                 "1237\r\n"                   // no key
                                                 "1238 !\r\n"                 // the mark without a key
                                                 "1239 " + key128 + " ! x\r\n" // a word after the mark
                                                 "1240 " + key128 + " ?\r\n"  // another mark
                                                 "* " + key128 + "\r\n");
    EXPECT_EQ(table.badLines(), (std::vector<int>{1, 2, 3, 4, 5}));
    for (const char* account : {"1236", "1237", "1238", "1239", "1240"}) {
        EXPECT_EQ(table.find(account)->key, std::nullopt) << account << ": never the \"*\" key";
        EXPECT_TRUE(table.find(account)->encryptedOnly) << account;
    }

    // While the file cannot be trusted every account is refused plain
    // reports; the good lines' keys still open encrypted ones.
    const SiaKeyTable refusing = table.refusingPlain();
    EXPECT_TRUE(refusing.find("4321")->encryptedOnly);
    EXPECT_EQ(refusing.find("4321")->key, bytes(key128));
    EXPECT_TRUE(SiaKeyTable{}.refusingPlain().find("4321")->encryptedOnly);
}

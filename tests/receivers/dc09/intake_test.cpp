#include "receivers/dc09/aes_cbc.h"
#include "receivers/dc09/intake.h"
#include "receivers/dc09/message.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"
#include "support/dc09_messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace dravnik::receivers;
using Kind = Dc09Verdict::Kind;

namespace {

constexpr std::int64_t kNow = 1'800'000'000; // 2027-01-15 08:00:00 UTC

const std::string kKey128 = fromHex("000102030405060708090A0B0C0D0E0F").value();
const std::string kKey192 = fromHex("0F0E0D0C0B0A09080706050403020100F0E0D0C0B0A09080").value();
const std::string kKey256 = fromHex("00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF").value();

// A message as a sender frames it, without its LF and CR, stamped `stamp`
// when given. The pad of an encrypted one is made of `pad`, so that every
// run sees the same bytes.
std::string frame(std::string_view token, std::string_view sequence, std::string_view account, std::string_view data,
                  std::optional<std::int64_t> stamp = kNow, const std::string* key = nullptr, char pad = 'x')
{
    const std::string framed = dravnik::testing::dc09Message(token, sequence, account, data,
                                                             {.fields = "R1L0", .stamp = stamp, .key = key, .pad = pad});
    return framed.substr(1, framed.size() - 2);
}

// What an encrypted answer says in clear, without its pad.
std::string clearAnswer(const std::string& answer, const std::string& key)
{
    const Dc09Parse parse = parseDc09Frame(std::string_view(answer).substr(1, answer.size() - 2));
    const std::string clear = aesCbcDecrypt(key, fromHex(parse.header.body).value());
    return std::string(unpaddedBody(clear).value());
}

struct Fixture : ::testing::Test {
    std::map<std::string, SiaKeyEntry, std::less<>> keys;
    Dc09Intake intake{[this](std::string_view account) -> std::optional<SiaKeyEntry> {
        const auto it = keys.find(account);
        return it == keys.end() ? std::nullopt : std::optional(it->second);
    }};
};

} // namespace

TEST_F(Fixture, PlainEventsBecomeReportLines)
{
    Dc09Verdict verdict = intake.take(frame("ADM-CID", "0001", "1234", "#1234|1130 01 003"), kNow);
    EXPECT_EQ(verdict.kind, Kind::Events);
    EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 181234E13001003$"}));
    EXPECT_EQ(verdict.answer, frameDc09Message("\"ACK\"0001R1L0#1234[]"));
    EXPECT_EQ(verdict.account, "1234");
    EXPECT_EQ(verdict.notice, "");

    // Third party: a message of the standard's examples, byte for byte.
    verdict = intake.take(R"(B0AC0027"ADM-CID"0001L0#7099[#7099|1628 01 000])", kNow);
    EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 187099E62801000$"}));
    EXPECT_EQ(verdict.answer, "\nA62A0012\"ACK\"0001L0#7099[]\r");

    verdict = intake.take(frame("SIA-DCS", "0002", "123", "Nri3/BA12/FA13", std::nullopt), kNow);
    EXPECT_EQ(verdict.kind, Kind::Events);
    EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 180123E13003012$", "5010 180123E11003013$"}));

    // The data block's account wins: a communicator reporting for a panel.
    verdict = intake.take(frame("SIA-DCS", "0003", "9999", "#00001234|NOP7"), kNow);
    EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 181234E40100007$"}));
    EXPECT_EQ(verdict.account, "1234");
}

TEST_F(Fixture, EncryptedMessagesWithEveryKeyLength)
{
    for (const std::string* key : {&kKey128, &kKey192, &kKey256}) {
        keys["1234"] = {*key};
        const Dc09Verdict verdict = intake.take(frame("SIA-DCS", "0042", "1234", "#1234|Nri1/BA01", kNow - 5, key), kNow);
        ASSERT_EQ(verdict.kind, Kind::Events) << key->size();
        EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 181234E13001001$"}));
        EXPECT_EQ(verdict.answer.substr(9, 20), "\"*ACK\"0042R1L0#1234[");
        EXPECT_EQ(clearAnswer(verdict.answer, *key), "]" + formatDc09Timestamp(kNow));

        const Dc09Verdict link = intake.take(frame("NULL", "0043", "1234", "", kNow, key), kNow);
        EXPECT_EQ(link.kind, Kind::LinkTest);
        EXPECT_EQ(link.account, "1234");
        EXPECT_EQ(clearAnswer(link.answer, *key), "]" + formatDc09Timestamp(kNow));
    }
}

TEST_F(Fixture, RefusalsAndWhatTheOperatorIsTold)
{
    keys["5555"] = {kKey128};
    keys["6666"] = {std::nullopt}; // a line whose key is not usable
    const std::string nak = dc09Nak(kNow);
    const std::string other = fromHex("FFEEDDCCBBAA99887766554433221100").value();
    const struct {
        std::string name;
        std::string frame;
        std::string answer; // "NAK" or "DUH"
        std::string notice; // a part of it; empty: none
    } cases[] = {
        {"stale", frame("ADM-CID", "0001", "1234", "#1234|1130 01 003", kNow - 41), "NAK", ""},
        {"ahead", frame("ADM-CID", "0001", "1234", "#1234|1130 01 003", kNow + 21), "NAK", ""},
        {"no key", frame("ADM-CID", "0001", "4444", "#4444|1130 01 003", kNow, &kKey128), "NAK", "немає ключа"},
        {"unusable key", frame("ADM-CID", "0001", "6666", "#6666|1130 01 003", kNow, &kKey128), "NAK", "немає ключа"},
        {"wrong key", frame("ADM-CID", "0001", "5555", "#5555|1130 01 003", kNow, &other), "NAK", "не підходить"},
        {"encrypted, no stamp", frame("ADM-CID", "0001", "5555", "#5555|1130 01 003", std::nullopt, &kKey128), "NAK", ""},
        {"long account", frame("ADM-CID", "0001", "123456", "#123456|1130 01 003"), "DUH", "довший за 4 знаки"},
        {"long data account", frame("ADM-CID", "0001", "1234", "#654321|1130 01 003"), "DUH", "довший за 4 знаки"},
        {"unknown token", frame("XYZ-ABC", "0001", "1234", "#1234|1130"), "DUH", "формат"},
        {"no event", frame("SIA-DCS", "0001", "1234", "#1234|Nri1"), "DUH", "не розуміє"},
        {"bad contact id", frame("ADM-CID", "0001", "1235", "#1235|2130 01 003"), "DUH", "не розуміє"},
        {"bad crc", "0000" + frame("ADM-CID", "0001", "1234", "#1234|1130 01 003").substr(4), "NAK", ""},
        {"not a message", "garbage", "NAK", ""},
    };
    for (const auto& c : cases) {
        const Dc09Verdict verdict = intake.take(c.frame, kNow);
        EXPECT_EQ(verdict.kind, Kind::Refused) << c.name;
        EXPECT_TRUE(verdict.lines.empty()) << c.name;
        if (c.answer == "NAK") {
            EXPECT_EQ(verdict.answer, nak) << c.name;
        } else {
            EXPECT_NE(verdict.answer.find("\"DUH\"0001R1L0#"), std::string::npos) << c.name;
        }
        if (c.notice.empty()) {
            EXPECT_EQ(verdict.notice, "") << c.name;
        } else {
            EXPECT_NE(verdict.notice.find(c.notice), std::string::npos) << c.name << ": " << verdict.notice;
        }
        // Told once per account and reason, not once per message.
        EXPECT_EQ(intake.take(c.frame, kNow).notice, "") << c.name;
    }
}

TEST_F(Fixture, AResendIsAcknowledgedButJournaledOnce)
{
    const std::string first = frame("SIA-DCS", "0007", "1234", "#1234|Nri1/BA01", kNow);
    Dc09Verdict verdict = intake.take(first, kNow);
    ASSERT_EQ(verdict.kind, Kind::Events);
    // Not yet acknowledged (the journal may still refuse it): a resend is new.
    EXPECT_EQ(intake.take(first, kNow).kind, Kind::Events);
    intake.acknowledged(verdict, kNow);

    // Resent with a fresh time stamp: the same message.
    Dc09Verdict again = intake.take(frame("SIA-DCS", "0007", "1234", "#1234|Nri1/BA01", kNow + 30), kNow + 30);
    EXPECT_EQ(again.kind, Kind::Repeat);
    EXPECT_EQ(again.answer, verdict.answer);
    EXPECT_TRUE(again.lines.empty());

    // Another sequence or other content is another event.
    EXPECT_EQ(intake.take(frame("SIA-DCS", "0008", "1234", "#1234|Nri1/BA01", kNow), kNow).kind, Kind::Events);
    EXPECT_EQ(intake.take(frame("SIA-DCS", "0007", "1234", "#1234|Nri1/BA02", kNow), kNow).kind, Kind::Events);
    EXPECT_EQ(intake.take(frame("SIA-DCS", "0007", "4321", "#4321|Nri1/BA01", kNow), kNow).kind, Kind::Events);

    // After the window the same sequence and content are a new event.
    const std::int64_t later = kNow + Dc09Intake::kRepeatWindowSeconds + 1;
    EXPECT_EQ(intake.take(frame("SIA-DCS", "0007", "1234", "#1234|Nri1/BA01", later), later).kind, Kind::Events);

    // Senders that number every message 0000 are never taken for a resend.
    const std::string zero = frame("SIA-DCS", "0000", "1234", "#1234|Nri1/BA01", kNow);
    intake.acknowledged(intake.take(zero, kNow), kNow);
    EXPECT_EQ(intake.take(zero, kNow).kind, Kind::Events);

    // An encrypted resend has a new pad and so other bytes: still the same message.
    keys["5555"] = {kKey128};
    verdict = intake.take(frame("ADM-CID", "0100", "5555", "#5555|1130 01 003", kNow, &kKey128), kNow);
    intake.acknowledged(verdict, kNow);
    EXPECT_EQ(intake.take(frame("ADM-CID", "0100", "5555", "#5555|1130 01 003", kNow, &kKey128, 'y'), kNow).kind,
              Kind::Repeat);
}

TEST_F(Fixture, AnAccountKeptToEncryptionRefusesItsPlainMessages)
{
    keys["5555"] = {kKey128, true};
    keys["1234"] = {kKey128, false};
    const std::string duh = "\"DUH\"0001R1L0#5555[]";
    std::vector<std::string> notices;
    for (const char* token : {"ADM-CID", "NULL"}) {
        const Dc09Verdict plain = intake.take(frame(token, "0001", "5555", "#5555|1130 01 003"), kNow);
        EXPECT_EQ(plain.kind, Kind::Refused) << token;
        EXPECT_EQ(plain.answer, frameDc09Message(duh)) << token;
        EXPECT_TRUE(plain.lines.empty());
        notices.push_back(plain.notice);
    }
    ASSERT_EQ(notices.size(), 2U);
    EXPECT_NE(notices[0].find("5555"), std::string::npos);
    EXPECT_NE(notices[0].find("лише зашифрованим"), std::string::npos);
    // Told once, on the first refusal, whichever way it came.
    EXPECT_EQ(notices[1], "");
    std::string notice;
    EXPECT_TRUE(intake.refusesPlain("5555", notice));
    EXPECT_EQ(notice, "");
    EXPECT_FALSE(intake.refusesPlain("1234", notice));

    EXPECT_EQ(intake.take(frame("ADM-CID", "0002", "5555", "#5555|1130 01 003", kNow, &kKey128), kNow).kind,
              Kind::Events);
    EXPECT_EQ(intake.take(frame("ADM-CID", "0003", "1234", "#1234|1130 01 003"), kNow).kind, Kind::Events);
    // A communicator of a plain account cannot report for one kept to encryption.
    const Dc09Verdict relayed = intake.take(frame("ADM-CID", "0004", "1234", "#5555|1130 01 003"), kNow);
    EXPECT_EQ(relayed.kind, Kind::Refused);
    EXPECT_EQ(relayed.answer.substr(9, 5), "\"DUH\"");
}

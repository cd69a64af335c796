#include "receivers/dc09/aes_cbc.h"
#include "receivers/dc09/intake.h"
#include "receivers/dc09/message.h"
#include "receivers/dc09/recent_file.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"
#include "support/dc09_messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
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

std::int64_t at(std::string_view stamp) { return parseDc09Timestamp(stamp).value(); }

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

TEST_F(Fixture, ARetryIsJournaledOnceARestartedDiallerEveryTime)
{
    keys["5555"] = {kKey128};
    const auto kind = [this](const std::string& message, std::int64_t now) {
        const Dc09Verdict verdict = intake.take(message, now);
        intake.acknowledged(verdict, now);
        return verdict.kind;
    };
    // The same bytes again; the same message re-encrypted (another pad); re-stamped by a
    // dialler that waited for its answer in vain (jvanovost/dc09_spt: 5 s and half a second).
    const std::string first = frame("SIA-DCS", "0007", "1234", "#1234|Nri1/BA01", kNow);
    const Dc09Verdict verdict = intake.take(first, kNow);
    ASSERT_EQ(verdict.kind, Kind::Events);
    EXPECT_EQ(intake.take(first, kNow).kind, Kind::Events); // not yet acknowledged: the journal may still refuse it
    intake.acknowledged(verdict, kNow);
    const Dc09Verdict again = intake.take(first, kNow + 3);
    EXPECT_EQ(again.kind, Kind::Repeat);
    EXPECT_EQ(again.answer, verdict.answer);
    EXPECT_TRUE(again.lines.empty());
    EXPECT_EQ(kind(frame("ADM-CID", "0100", "5555", "#5555|1130 01 003", kNow, &kKey128), kNow), Kind::Events);
    EXPECT_EQ(kind(frame("ADM-CID", "0100", "5555", "#5555|1130 01 003", kNow, &kKey128, 'y'), kNow + 6), Kind::Repeat);
    EXPECT_EQ(kind(frame("ADM-CID", "0100", "5555", "#5555|1130 01 003", kNow + 6, &kKey128), kNow + 6), Kind::Repeat);

    // A communicator restarts and numbers from 0001 again: its E130, R130, E401 of 30 s and
    // 60 s later, stamped then, are new events every time.
    const std::vector<std::string> restarted = {"1130 01 003", "3130 01 003", "1401 01 002"};
    for (const std::int64_t later : {0, 30, 60}) {
        for (std::size_t i = 0; i < restarted.size(); ++i) {
            const std::string sequence = "000" + std::to_string(i + 1);
            EXPECT_EQ(kind(frame("ADM-CID", sequence, "5555", "#5555|" + restarted[i], kNow + 100 + later, &kKey128),
                           kNow + 100 + later),
                      Kind::Events)
                << later << " s, " << restarted[i];
        }
    }

    // Unstamped messages are one transmission within the retry window only.
    const std::string unstamped = frame("SIA-DCS", "0008", "1234", "#1234|Nri1/BA02", std::nullopt);
    EXPECT_EQ(kind(unstamped, kNow), Kind::Events);
    EXPECT_EQ(kind(unstamped, kNow + Dc09RepeatMemory::kRetryWindowSeconds), Kind::Repeat);
    EXPECT_EQ(kind(unstamped, kNow + Dc09RepeatMemory::kRetryWindowSeconds + 30), Kind::Events);

    // Another sequence, other content, another account or other R and L fields is another event.
    EXPECT_EQ(kind(frame("SIA-DCS", "0009", "1234", "#1234|Nri1/BA01", kNow), kNow), Kind::Events);
    EXPECT_EQ(kind(frame("SIA-DCS", "0007", "1234", "#1234|Nri1/BA03", kNow), kNow), Kind::Events);
    EXPECT_EQ(kind(frame("SIA-DCS", "0007", "4321", "#4321|Nri1/BA01", kNow), kNow), Kind::Events);
    const std::string otherLine = dravnik::testing::dc09Message("SIA-DCS", "0007", "1234", "#1234|Nri1/BA01",
                                                                {.fields = "R2L0", .stamp = kNow});
    EXPECT_EQ(kind(otherLine.substr(1, otherLine.size() - 2), kNow), Kind::Events);

    // Senders that number every message 0000 are never taken for a resend.
    const std::string zero = frame("SIA-DCS", "0000", "1234", "#1234|Nri1/BA01", kNow);
    EXPECT_EQ(kind(zero, kNow), Kind::Events);
    EXPECT_EQ(kind(zero, kNow), Kind::Events);
}

TEST_F(Fixture, NoReplaysNoBorrowedKeys)
{
    keys["1234"] = {kKey128};
    keys["5555"] = {kKey256};
    const std::string alarm = frame("SIA-DCS", "0041", "1234", "#1234|Nri1/BA01", kNow - 10, &kKey128);
    const Dc09Verdict first = intake.take(alarm, kNow);
    ASSERT_EQ(first.kind, Kind::Events);
    const std::optional<Dc09Remembered> remembered = intake.acknowledged(first, kNow);
    ASSERT_TRUE(remembered);

    // The captured message with another sequence (in clear) and its CRC made anew.
    const Dc09Parse parse = parseDc09Frame(alarm);
    std::string replay = "\"*SIA-DCS\"0042R1L0#1234[" + parse.header.body;
    replay = frameDc09Message(replay);
    EXPECT_EQ(intake.take(replay.substr(1, replay.size() - 2), kNow + 5).kind, Kind::Repeat);

    // And after a restart, from what was kept.
    Dc09Intake restarted([this](std::string_view account) -> std::optional<SiaKeyEntry> {
        const auto it = keys.find(account);
        return it == keys.end() ? std::nullopt : std::optional(it->second);
    });
    restarted.remember(*remembered);
    EXPECT_EQ(restarted.take(replay.substr(1, replay.size() - 2), kNow + 20).kind, Kind::Repeat);

    // 1234's key cannot report for 5555, and the operator hears of it once.
    const std::string borrowed = frame("SIA-DCS", "0043", "1234", "#5555|Nri1/BA01", kNow, &kKey128);
    const Dc09Verdict refused = intake.take(borrowed, kNow);
    EXPECT_EQ(refused.kind, Kind::Refused);
    EXPECT_NE(refused.answer.find("\"DUH\"0043R1L0#1234[]"), std::string::npos);
    EXPECT_NE(refused.notice.find("1234"), std::string::npos);
    EXPECT_EQ(intake.take(frame("SIA-DCS", "0044", "1234", "#5555|Nri1/BA02", kNow, &kKey128), kNow).notice, "");
    // Its own account in the data, however written, is fine.
    EXPECT_EQ(intake.take(frame("SIA-DCS", "0045", "1234", "#001234|Nri1/BA01", kNow, &kKey128), kNow).kind,
              Kind::Events);
}

TEST_F(Fixture, FormsRealPanelsSend)
{
    // eavanvalkenburg/pysiaalarm tests (case_op): the account in the data alone; the
    // answer names it as the data does.
    const std::string dataOnly = frameDc09Message(R"("SIA-DCS"4738R0001L0001[#006969|Nri04/OP001NM])");
    Dc09Verdict verdict = intake.take(dataOnly.substr(1, dataOnly.size() - 2), kNow);
    EXPECT_EQ(verdict.kind, Kind::Events);
    ASSERT_FALSE(verdict.lines.empty());
    EXPECT_EQ(verdict.lines.front(), "5010 186969E40104001$");
    EXPECT_EQ(verdict.answer, frameDc09Message(R"("ACK"4738R0001L0001#006969[])"));

    // ELDES panels: CRC and length count the CR, and so does the answer.
    verdict = intake.take(R"(F19A002B"ADM-CID"0056L9999#9999[#9999|1900 00 001])", kNow);
    EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 189999E90000001$"}));
    EXPECT_EQ(verdict.answer, frameDc09Message(R"("ACK"0056L9999#9999[])", {.countsCr = true}));

    // Trikdis E16: a binary CRC, answered with one.
    const std::string binary = frameDc09Message(R"("ADM-CID"0002R1L1#9413[#9413|1602 99 999])", {.binaryCrc = true});
    verdict = intake.take(binary.substr(1, binary.size() - 2), kNow);
    EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 189413E60299999$"}));
    EXPECT_EQ(verdict.answer, frameDc09Message(R"("ACK"0002R1L1#9413[])", {.binaryCrc = true}));

    // G90B-PLUS: an empty L field echoed; an account of 8 digits is no object here.
    verdict = intake.take(R"(78FC003B"SIA-DCS"0001L#22334455[#22334455|NCQ1]_14:33:53,02-09-2020)",
                          at("_14:33:53,02-09-2020"));
    EXPECT_EQ(verdict.kind, Kind::Refused);
    EXPECT_EQ(verdict.answer, frameDc09Message(R"("DUH"0001L#22334455[])"));
    EXPECT_NE(verdict.notice.find("22334455"), std::string::npos);

    // Focus FC-7688: an account that is no hex number is answered and named.
    verdict = intake.take(R"(7A28002F"ADM-CID"6616R0L0#foc7688[#foc7688|1351 01 000])", kNow);
    EXPECT_EQ(verdict.answer, frameDc09Message(R"("DUH"6616R0L0#foc7688[])"));
    EXPECT_NE(verdict.notice.find("foc7688"), std::string::npos);

    // An Ajax hub, framed here: the photos' links come with the event.
    const std::string photos = frameDc09Message(
        R"("ADM-CID"0086L0#1234[#1234|1130 02 001][Vhttps://ajax-sample.com/first_photo.jpg,https://ajax-sample.com/second_photo.jpg]_16:43:06,10-07-2020)");
    verdict = intake.take(photos.substr(1, photos.size() - 2), at("_16:43:06,10-07-2020"));
    EXPECT_EQ(verdict.kind, Kind::Events);
    EXPECT_EQ(verdict.lines, (std::vector<std::string>{"5010 181234E13002001$"}));
    EXPECT_EQ(verdict.links, (std::vector<std::string>{"https://ajax-sample.com/first_photo.jpg",
                                                       "https://ajax-sample.com/second_photo.jpg"}));

    // eavanvalkenburg/pysiaalarm tests (case_null): an encrypted link test whose pad runs into "]".
    const std::string null =
        R"(76D80055"*NULL"0000R0L0#AAAB[B4BC8B40D0E6D959D6BEA78E88CC0B2155741A3C44FBB96D476A3E557CAD64D9)";
    keys["AAAB"] = {std::string(16, 'A')};
    verdict = intake.take(null, at("_18:24:52,07-05-2020"));
    EXPECT_EQ(verdict.kind, Kind::LinkTest);
    EXPECT_EQ(verdict.account, "AAAB");
    EXPECT_EQ(verdict.notice, "");
    keys["AAAB"] = {std::string(16, 'B')};
    verdict = intake.take(null, at("_18:24:52,07-05-2020"));
    EXPECT_EQ(verdict.kind, Kind::Refused);
    EXPECT_NE(verdict.notice.find("не підходить"), std::string::npos);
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

TEST(Dc09RecentFile, KeepsTheLastMinutesAndPassesOverWhatItCannotRead)
{
    const dravnik::testing::TempDir dir;
    Dc09RecentFile file(dir / "SiaRecent.txt");
    EXPECT_TRUE(file.load(kNow).empty()); // no file yet: none, and none made
    EXPECT_FALSE(std::filesystem::exists(dir / "SiaRecent.txt"));

    const Dc09Remembered old{kNow - 400, {dc09Digest("old"), std::nullopt, std::nullopt}};
    const Dc09Remembered plain{kNow - 10, {dc09Digest("plain"), std::nullopt, std::nullopt}};
    const Dc09Remembered encrypted{kNow - 5, {dc09Digest("sent"), kNow - 6, dc09Digest("content")}};
    file.add(old);
    file.add(plain);
    file.flush();
    dir.write("SiaRecent.txt", dir.read("SiaRecent.txt") + "not a fingerprint\r\n12 - 00 -\r\n");
    file.add(encrypted);
    file.flush();
    EXPECT_EQ(file.load(kNow - Dc09RepeatMemory::kKeepSeconds), (std::vector<Dc09Remembered>{plain, encrypted}));
    // Written anew with what it kept.
    EXPECT_EQ(dir.read("SiaRecent.txt"), formatRemembered(plain) + "\r\n" + formatRemembered(encrypted) + "\r\n");
    EXPECT_EQ(parseRemembered(formatRemembered(encrypted)), encrypted);
}

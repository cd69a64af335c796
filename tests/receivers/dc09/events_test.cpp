#include "core/event_codes.h"
#include "receivers/dc09/account.h"
#include "receivers/dc09/events.h"
#include "receivers/dc09/sia_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dravnik::receivers;

namespace {

// "E130 01 003" for each event, to compare whole lists at once.
std::vector<std::string> shown(const std::vector<Dc09Event>& events)
{
    std::vector<std::string> result;
    for (const Dc09Event& event : events) {
        result.push_back(event.qualifier + event.code + " " + event.group + " " + event.zone);
    }
    return result;
}

} // namespace

TEST(Dc09Events, AdmCid)
{
    const struct {
        std::string_view data;
        std::string_view event; // empty: refused
    } cases[] = {
        {"1130 01 003", "E130 01 003"}, {"3401 02 005", "R401 02 005"}, {"6130 01 007", "P130 01 007"},
        {"1628 01 000", "E628 01 000"}, {"113A 0B 00C", "E13A 0B 00C"}, {"2130 01 003", ""},
        {"1130 01 03", ""},             {"1130-01-003", ""},            {"1130 01 003 ", ""},
        {"113a 01 003", ""},            {"", ""},
    };
    for (const auto& c : cases) {
        const std::optional<Dc09Event> event = admCidEvent(c.data);
        if (c.event.empty()) {
            EXPECT_FALSE(event) << c.data;
        } else {
            ASSERT_TRUE(event) << c.data;
            EXPECT_EQ(shown({*event}).front(), c.event) << c.data;
        }
    }
}

TEST(Dc09Events, SiaDcs)
{
    const struct {
        std::string_view data;
        std::vector<std::string> events;
    } cases[] = {
        {"Nri1/BA01", {"E130 01 001"}},
        {"NFA129", {"E110 00 129"}},
        {"NBR5", {"R130 00 005"}},
        {"Nri0KR1^TAST. 001 ^", {"R114 00 001"}},                              // third party
        {"Nri01^TOTAL^/LX901^centrale d'alarme JA-106K(R)^", {"E628 01 901"}}, // third party
        {"Nri1/CL501", {"R401 01 501"}},
        {"Nri2/id0007/OP", {"E401 02 007"}},
        {"Nti12:30/id12/CL", {"R401 00 012"}},
        {"NPA", {"E120 00 000"}},
        {"NHA1/HR1", {"E121 00 001", "R121 00 001"}},
        {"NTA3/TR3", {"E137 00 003", "R137 00 003"}},
        {"NAT/AR", {"E301 00 000", "R301 00 000"}},
        {"NYT/YR", {"E302 00 000", "R302 00 000"}},
        {"NRP", {"E602 00 000"}},
        {"Nri1OP4|AOPENED BY BA", {"E401 01 004"}}, // an "A" block is text
        {"Nri1BA1|Nri2BA2", {"E130 01 001", "E130 02 002"}},
        {"NNL01", {"R441 00 001"}},
        {"NL01", {"R441 00 001"}},
        {"Nri1/BA01/BA02/ri2/BA03", {"E130 01 001", "E130 01 002", "E130 02 003"}},
        {"Nri123/BA1234", {"E130 99 999"}}, // wider than the fields: their highest value
        {"NQQ99", {"E3QQ 00 099"}},         // no mapping: shown as a trouble, the code in sight
        {"NXA1", {"E1XA 00 001"}},
        {"NXJ1", {"R3XJ 00 001"}},
        {"NQB1/QU1", {"E5QB 00 001", "R5QU 00 001"}},
        {"N", {}},
        {"Nri1/", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(siaDcsEvents(c.data)), c.events) << c.data;
    }
}

TEST(Dc09Events, CodesTheDeskMustKnow)
{
    const struct {
        std::string_view sia;
        std::string_view key;
    } cases[] = {
        {"BA", "E130"}, {"BR", "R130"}, {"FA", "E110"}, {"FR", "R110"}, {"PA", "E120"}, {"PR", "R120"},
        {"HA", "E121"}, {"HR", "R121"}, {"TA", "E137"}, {"TR", "R137"}, {"AT", "E301"}, {"AR", "R301"},
        {"YT", "E302"}, {"YR", "R302"}, {"OP", "E401"}, {"CL", "R401"}, {"RP", "E602"},
    };
    for (const auto& c : cases) {
        const ContactIdKey key = contactIdForSia(c.sia);
        EXPECT_EQ(key.qualifier + key.code, c.key) << c.sia;
        EXPECT_TRUE(isMappedSiaCode(c.sia));
    }
    EXPECT_FALSE(isMappedSiaCode("QQ"));

    // Every Contact ID event a SIA code becomes has a text of its own, never a category's fallback.
    for (char first = 'A'; first <= 'Z'; ++first) {
        for (char second = 'A'; second <= 'Z'; ++second) {
            const std::string sia{first, second};
            if (!isMappedSiaCode(sia)) {
                continue;
            }
            const ContactIdKey key = contactIdForSia(sia);
            const std::string_view text = dravnik::core::DescribeEvent(key.qualifier + key.code);
            const std::string_view fallback = dravnik::core::DescribeEvent(key.qualifier + (key.code.substr(0, 1) + "FF"));
            EXPECT_NE(text, fallback) << sia << " -> " << key.code;
        }
    }
}

TEST(Dc09Account, ObjectNumbers)
{
    const struct {
        std::string_view account;
        std::optional<std::string> number;
    } cases[] = {
        {"1234", "1234"},   {"123", "0123"},      {"001234", "1234"}, {"00000000001234", "1234"},
        {"12ab", "12AB"},   {"0000", "0000"},     {"000", "0000"},    {"12345", std::nullopt},
        {"123456", std::nullopt}, {"080027E62A64", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(objectNumberOf(c.account), c.number) << c.account;
    }
}

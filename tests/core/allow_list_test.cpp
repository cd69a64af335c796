#include "core/allow_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core = dravnik::core;

namespace {

core::IpAddress address(const char* text)
{
    const auto parsed = core::parseIpAddress(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(core::IpAddress{});
}

} // namespace

TEST(IpAddressTest, ReadsBothFamiliesAndWritesThemBackInTheirShortestForm)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"192.0.2.10", "192.0.2.10"},
        {"::ffff:192.0.2.10", "192.0.2.10"}, // a dual-stack socket's view of an IPv4 sender
        {"2001:DB8:0:0::1", "2001:db8::1"},
        {"::1", "::1"},
        {"0.0.0.0", "0.0.0.0"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(core::ipAddressText(address(text.c_str())), shown) << text;
    }
    EXPECT_EQ(address("::ffff:127.0.0.2"), core::IpAddress::fromIpv4(0x7F000002));
    EXPECT_FALSE(address("::1").isIpv4());

    for (const char* bad : {"", "192.0.2", "192.0.2.256", "192.000.2.1", "0x7f.0.0.1", "2001:db8::1%eth0",
                            "localhost", " 192.0.2.1", "1:2:3:4:5:6:7:8:9", "2001:db8::1::2"}) {
        EXPECT_FALSE(core::parseIpAddress(bad)) << bad;
    }
}

TEST(AllowListTest, AllowsTheListedAddressesAndNetworksOfBothFamilies)
{
    const core::AllowList list = core::AllowList::parse("; the desk's panels\r\n"
                                                        "192.0.2.10\r\n"
                                                        "198.51.100.0/24 ; office\r\n"
                                                        "\r\n"
                                                        "   10.1.2.3/8\t\r\n" // host bits are ignored
                                                        "2001:db8:1::/48\r\n"
                                                        "::ffff:203.0.113.0/120\r\n"
                                                        "fe80::7\r\n");
    EXPECT_TRUE(list.badLines().empty());

    const std::vector<std::pair<const char*, bool>> senders = {
        {"192.0.2.10", true},       {"192.0.2.11", false},      {"198.51.100.0", true},
        {"198.51.100.255", true},   {"198.51.101.1", false},    {"10.200.0.1", true},
        {"11.0.0.1", false},        {"2001:db8:1:ffff::9", true}, {"2001:db8:2::1", false},
        {"203.0.113.77", true},     {"::ffff:198.51.100.9", true}, {"fe80::7", true},
        {"fe80::8", false},         {"::", false},
    };
    for (const auto& [sender, allowed] : senders) {
        EXPECT_EQ(list.allows(address(sender)), allowed) << sender;
    }
}

TEST(AllowListTest, ListsWithoutEntriesAllowEveryoneAndUnreadableLinesAllowNobody)
{
    for (const char* text : {"", "\r\n", "; nothing listed yet\r\n  ;\r\n"}) {
        const core::AllowList list = core::AllowList::parse(text);
        EXPECT_TRUE(list.allows(address("203.0.113.1"))) << text;
        EXPECT_TRUE(list.allows(address("2001:db8::1"))) << text;
    }

    const core::AllowList typos = core::AllowList::parse("192.0.2.300\r\n"
                                                         "192.0.2.1/33\r\n"
                                                         "2001:db8::/129\r\n"
                                                         "192.0.2.1/\r\n"
                                                         "192.0.2.1/-1\r\n"
                                                         "192.0.2.1 panel seven\r\n"
                                                         "panel.example.net\r\n");
    EXPECT_EQ(typos.badLines(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(typos.allows(address("192.0.2.1")));

    const core::AllowList mixed = core::AllowList::parse("192.0.2.1\nbad line\n0.0.0.0/0\n");
    EXPECT_EQ(mixed.badLines(), std::vector<int>{2});
    for (const char* sender : {"192.0.2.1", "203.0.113.1", "2001:db8::1"}) {
        EXPECT_FALSE(mixed.allows(address(sender))) << sender << ": a typo lets nobody in, the listed neither";
    }
}

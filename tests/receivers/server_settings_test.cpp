#include "receivers/server_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace dravnik::receivers;

namespace {

std::string errorOf(auto&& parse)
{
    try {
        parse();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(ServerSettings, PortsAreDecimalNumbersFromOneTo65535)
{
    EXPECT_EQ(parsePort("5555"), 5555);
    EXPECT_EQ(parsePort(" 9999 "), 9999);
    EXPECT_EQ(parsePort("1"), 1);
    EXPECT_EQ(parsePort("065535"), 65535);

    const std::pair<const char*, const char*> refused[] = {
        {"", "'' is not a valid integer value"},
        {"55a5", "'55a5' is not a valid integer value"},
        {"-1", "'-1' is not a valid integer value"},
        {"0", "Недопустимий номер порту: 0 (дозволено від 1 до 65535)"},
        {"65536", "Недопустимий номер порту: 65536 (дозволено від 1 до 65535)"},
        {"99999999999999999999", "Недопустимий номер порту: 99999999999999999999 (дозволено від 1 до 65535)"},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_EQ(errorOf([&] { parsePort(text); }), message) << text;
    }
}

TEST(ServerSettings, AddressesAreFourNumbersSeparatedByDots)
{
    EXPECT_EQ(parseIpv4("0.0.0.0"), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(parseIpv4("127.0.0.1"), (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(parseIpv4("192.168.  1. 20"), (std::array<std::uint8_t, 4>{192, 168, 1, 20}));

    const std::pair<const char*, const char*> refused[] = {
        {"", "'' is not a valid integer value"},
        {"1.2.3", "'1.2.3' is not a valid integer value"},
        {"1.2.3.4.5", "'1.2.3.4.5' is not a valid integer value"},
        {"192.168.x.1", "'x' is not a valid integer value"},
        {"192.168..1", "'' is not a valid integer value"},
        {"localhost", "'localhost' is not a valid integer value"},
        {"1.2.3.256", "Недопустима IP-адреса: 1.2.3.256"},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_EQ(errorOf([&] { parseIpv4(text); }), message) << text;
    }
}

#include "core/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace dravnik::core {
namespace {

constexpr std::array<std::uint8_t, 12> kIpv4MappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

} // namespace

IpAddress IpAddress::fromIpv4(std::uint32_t address)
{
    IpAddress result;
    std::copy(kIpv4MappedPrefix.begin(), kIpv4MappedPrefix.end(), result.bytes.begin());
    for (int i = 0; i < 4; ++i) {
        result.bytes[static_cast<std::size_t>(12 + i)] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
    }
    return result;
}

bool IpAddress::isIpv4() const { return std::equal(kIpv4MappedPrefix.begin(), kIpv4MappedPrefix.end(), bytes.begin()); }

std::optional<IpAddress> parseIpAddress(std::string_view text)
{
    // inet_pton wants a terminated string; no address form is longer.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) {
        return std::nullopt;
    }
    char terminated[INET6_ADDRSTRLEN] = {};
    std::memcpy(terminated, text.data(), text.size());
    in_addr v4{};
    if (::inet_pton(AF_INET, terminated, &v4) == 1) {
        return IpAddress::fromIpv4(ntohl(v4.s_addr));
    }
    IpAddress result;
    if (::inet_pton(AF_INET6, terminated, result.bytes.data()) == 1) {
        return result;
    }
    return std::nullopt;
}

std::string ipAddressText(const IpAddress& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.isIpv4()) {
        ::inet_ntop(AF_INET, address.bytes.data() + 12, text, sizeof text);
    } else {
        ::inet_ntop(AF_INET6, address.bytes.data(), text, sizeof text);
    }
    return text;
}

std::size_t IpAddressHash::operator()(const IpAddress& address) const noexcept
{
    // FNV-1a over the 16 bytes.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t byte : address.bytes) {
        hash = (hash ^ byte) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}

} // namespace dravnik::core

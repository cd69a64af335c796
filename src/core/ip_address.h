#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// An IPv4 or IPv6 address as the 16 bytes of IPv6; an IPv4 address is held
// in its mapped form (::ffff:a.b.c.d), so one sender compares equal whether
// a socket reports it as IPv4 or as a mapped IPv6 address.
struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};

    static IpAddress fromIpv4(std::uint32_t address); // host byte order
    bool isIpv4() const;
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// "192.0.2.10", "2001:db8::1" or "::ffff:192.0.2.10"; nullopt for anything else
// (names, zones, octal or shortened IPv4 forms).
std::optional<IpAddress> parseIpAddress(std::string_view text);

// Dotted form for an IPv4 address, else the shortest IPv6 form.
std::string ipAddressText(const IpAddress& address);

struct IpAddressHash {
    std::size_t operator()(const IpAddress& address) const noexcept;
};

} // namespace dravnik::core

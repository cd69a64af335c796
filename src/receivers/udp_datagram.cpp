#include "receivers/udp_datagram.h"

#include <cstdint>

namespace dravnik::receivers {

std::optional<std::string> datagramToReportLine(std::string_view datagram)
{
    if (datagram.size() != kDatagramLength) {
        return std::nullopt;
    }
    auto byte = [&](std::size_t offset) { return static_cast<std::uint8_t>(datagram[offset]); };
    auto digit = [&](std::size_t offset) { return static_cast<char>('0' + (byte(offset) > 9 ? 9 : byte(offset))); };
    constexpr char kHex[] = "0123456789ABCDEF";

    std::string line = "5001 18";
    for (std::size_t offset = 0; offset < 4; ++offset) {
        line += std::to_string(byte(offset));
    }
    line.push_back(byte(6) == 3 ? 'R' : 'E');
    for (std::size_t offset = 7; offset <= 12; ++offset) {
        line.push_back(digit(offset));
    }
    line.push_back(kHex[byte(14) >> 4]);
    line.push_back(kHex[byte(14) & 0x0F]);
    line.push_back('\x14');
    return line;
}

} // namespace dravnik::receivers

#include "receivers/udp_datagram.h"

#include <cstdint>

namespace dravnik::receivers {
namespace {

constexpr std::size_t kAccountBytes = 4;
constexpr std::size_t kFirstDigit = 7;
constexpr std::size_t kLastDigit = 12;
constexpr std::uint8_t kLargestDigit = 15;
constexpr char kHex[] = "0123456789ABCDEF";

std::uint8_t byteAt(std::string_view datagram, std::size_t offset)
{
    return static_cast<std::uint8_t>(datagram[offset]);
}

} // namespace

bool isGarbledEvent(std::string_view datagram)
{
    if (datagram.size() != kDatagramLength) {
        return false;
    }
    for (std::size_t offset = 0; offset <= kLastDigit; ++offset) {
        const bool digit = offset < kAccountBytes || offset >= kFirstDigit;
        if (digit && byteAt(datagram, offset) > kLargestDigit) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> datagramToReportLine(std::string_view datagram)
{
    if (datagram.size() != kDatagramLength || isGarbledEvent(datagram)) {
        return std::nullopt;
    }
    std::string line = "5001 18";
    for (std::size_t offset = 0; offset < kAccountBytes; ++offset) {
        line.push_back(kHex[byteAt(datagram, offset)]);
    }
    line.push_back(byteAt(datagram, 6) == 3 ? 'R' : 'E');
    for (std::size_t offset = kFirstDigit; offset <= kLastDigit; ++offset) {
        const std::uint8_t value = byteAt(datagram, offset);
        line.push_back(static_cast<char>('0' + (value > 9 ? 9 : value)));
    }
    line.push_back(kHex[byteAt(datagram, 14) >> 4]);
    line.push_back(kHex[byteAt(datagram, 14) & 0x0F]);
    line.push_back('\x14');
    return line;
}

} // namespace dravnik::receivers

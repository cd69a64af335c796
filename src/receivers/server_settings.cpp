#include "receivers/server_settings.h"

#include "receivers/fair_share.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace dravnik::receivers {
namespace {

std::runtime_error notAnInteger(std::string_view text)
{
    return std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The decimal value of a text of digits, saturated so huge numbers stay
// comparable without overflow; nothing for a text that is not all digits.
bool decimalValue(std::string_view text, std::uint32_t& value)
{
    const std::string_view digits = trimBlanks(text);
    if (digits.empty()) {
        return false;
    }
    constexpr std::uint32_t kSaturated = 1'000'000;
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value >= kSaturated ? kSaturated : value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
}

} // namespace

std::uint16_t parsePort(std::string_view text)
{
    std::uint32_t value = 0;
    if (!decimalValue(text, value)) {
        throw notAnInteger(text);
    }
    if (value < 1 || value > 65535) {
        throw std::runtime_error("Недопустимий номер порту: " + std::string(trimBlanks(text)) +
                                 " (дозволено від 1 до 65535)");
    }
    return static_cast<std::uint16_t>(value);
}

int parseSourceCap(std::string_view text)
{
    std::uint32_t value = 0;
    if (!decimalValue(text, value)) {
        throw notAnInteger(text);
    }
    if (value < 1 || value > static_cast<std::uint32_t>(kLargestSourceCap)) {
        throw std::runtime_error("З'єднань з адреси: " + std::string(trimBlanks(text)) + " (дозволено від 1 до " +
                                 std::to_string(kLargestSourceCap) + ")");
    }
    return static_cast<int>(value);
}

std::array<std::uint8_t, 4> parseIpv4(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', start)) {
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(text.substr(start));
    if (parts.size() != 4) {
        throw notAnInteger(text);
    }

    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t value = 0;
        if (!decimalValue(parts[i], value)) {
            throw notAnInteger(parts[i]);
        }
        if (value > 255) {
            throw std::runtime_error("Недопустима IP-адреса: " + std::string(text));
        }
        octets[i] = static_cast<std::uint8_t>(value);
    }
    return octets;
}

} // namespace dravnik::receivers

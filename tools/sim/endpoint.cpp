#include "sim/endpoint.h"

#include <charconv>
#include <stdexcept>

namespace dravnik::sim {

namespace {

// A decimal number of digits only (no sign, no blanks) up to `max`.
bool parseBounded(std::string_view text, unsigned max, unsigned& value)
{
    if (text.empty() || text.size() > 5) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= max;
}

bool isDottedIpv4(std::string_view text)
{
    int parts = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        unsigned octet = 0;
        // A leading zero would read as octal to some parsers: refuse it.
        const bool leadingZero = part.size() > 1 && part[0] == '0';
        if (leadingZero || !parseBounded(part, 255, octet) || ++parts > 4) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return parts == 4;
        }
        text.remove_prefix(dot + 1);
    }
}

} // namespace

Endpoint parseEndpoint(std::string_view text)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        throw std::invalid_argument("address \"" + std::string(text) + "\" has no port (expected HOST:PORT)");
    }
    const std::string_view host = text.substr(0, colon);
    Endpoint endpoint;
    if (host == "localhost") {
        endpoint.host = "127.0.0.1";
    } else if (isDottedIpv4(host)) {
        endpoint.host = std::string(host);
    } else {
        throw std::invalid_argument("address \"" + std::string(host) + "\" is not an IPv4 address or localhost");
    }
    unsigned port = 0;
    if (!parseBounded(text.substr(colon + 1), 65535, port) || port == 0) {
        throw std::invalid_argument("port \"" + std::string(text.substr(colon + 1)) + "\" is not a number from 1 to 65535");
    }
    endpoint.port = static_cast<std::uint16_t>(port);
    return endpoint;
}

} // namespace dravnik::sim

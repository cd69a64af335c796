#include "mqtt/broker_settings.h"

#include <charconv>
#include <stdexcept>

namespace dravnik::mqtt {
namespace {

std::invalid_argument badUrl(std::string_view url)
{
    return std::invalid_argument("Невірна адреса MQTT брокера: " + std::string(url) +
                                 " (потрібно mqtt://користувач:пароль@адреса:порт/префікс)");
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%40" and the like, as a password with "@" or ":" has to be written in a URL.
std::string percentDecoded(std::string_view text, std::string_view url)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) {
            throw badUrl(url);
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            throw badUrl(url);
        }
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return result;
}

} // namespace

int parseBrokerPort(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digitsOnly || error != std::errc{} || stop != end || value < 1 || value > 65535) {
        throw std::invalid_argument("Недопустимий номер порту MQTT брокера: " + std::string(text) +
                                    " (дозволено від 1 до 65535)");
    }
    return value;
}

void checkTopicPrefix(std::string_view prefix)
{
    if (prefix.empty() || prefix.find_first_of(std::string_view("+#\0", 3)) != std::string_view::npos ||
        prefix.front() == '/' || prefix.back() == '/') {
        throw std::invalid_argument("Недопустимий префікс тем MQTT: '" + std::string(prefix) +
                                    "' (не порожній, без + і #, без / на початку й у кінці)");
    }
}

BrokerSettings parseBrokerUrl(std::string_view url)
{
    BrokerSettings broker;
    std::string_view rest = url;
    if (rest.starts_with("mqtt://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("mqtts://")) {
        rest.remove_prefix(8);
        broker.tls = true;
        broker.port = kTlsPort;
    } else {
        throw badUrl(url);
    }

    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        const std::string_view prefix = rest.substr(slash + 1);
        if (!prefix.empty()) {
            broker.prefix = percentDecoded(prefix, url);
            checkTopicPrefix(broker.prefix);
        }
    }

    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view credentials = authority.substr(0, at);
        const std::size_t colon = credentials.find(':');
        broker.user = percentDecoded(credentials.substr(0, colon), url);
        if (colon != std::string_view::npos) {
            broker.password = percentDecoded(credentials.substr(colon + 1), url);
        }
        authority.remove_prefix(at + 1);
    }

    std::string_view portText;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            throw badUrl(url);
        }
        broker.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) {
                throw badUrl(url);
            }
            portText = after.substr(1);
            if (portText.empty()) {
                throw badUrl(url);
            }
        }
    } else {
        const std::size_t colon = authority.find(':');
        broker.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) {
                throw badUrl(url);
            }
        }
    }
    if (broker.host.empty()) {
        throw badUrl(url);
    }
    if (!portText.empty()) {
        broker.port = parseBrokerPort(portText);
    }
    return broker;
}

std::string describeBroker(const BrokerSettings& broker)
{
    std::string text = broker.tls ? "mqtts://" : "mqtt://";
    if (!broker.user.empty()) {
        text += broker.user + "@";
    }
    const bool ipv6 = broker.host.find(':') != std::string::npos;
    text += ipv6 ? "[" + broker.host + "]" : broker.host;
    text += ":" + std::to_string(broker.port) + "/" + broker.prefix;
    return text;
}

} // namespace dravnik::mqtt

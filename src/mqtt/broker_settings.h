#pragma once

#include <string>
#include <string_view>

namespace dravnik::mqtt {

inline constexpr int kPlainPort = 1883;
inline constexpr int kTlsPort = 8883;
inline constexpr std::string_view kDefaultPrefix = "dravnik";

// Where the desk's MQTT side connects, as whom, and the topic prefix it
// publishes under.
struct BrokerSettings {
    std::string host;
    int port = kPlainPort;
    std::string user;
    std::string password;
    std::string prefix{kDefaultPrefix};
    bool tls = false;

    friend bool operator==(const BrokerSettings&, const BrokerSettings&) = default;
};

// "mqtt://[user[:password]@]host[:port][/prefix]", or "mqtts://" for TLS
// (port 8883 unless given). User and password may be percent-encoded, an IPv6
// address stands in brackets, a missing prefix is "dravnik". Throws
// std::invalid_argument with the operator's message.
BrokerSettings parseBrokerUrl(std::string_view url);

// The broker's port as typed: decimal digits, 1 to 65535. Throws
// std::invalid_argument with the operator's message.
int parseBrokerPort(std::string_view text);

// A topic prefix must be usable as the start of a topic name: not empty, no
// wildcard "+" or "#", no NUL, no "/" at either end. Throws
// std::invalid_argument with the operator's message.
void checkTopicPrefix(std::string_view prefix);

// The broker for a log line: "mqtt://user@host:port/prefix", never the password.
std::string describeBroker(const BrokerSettings& broker);

} // namespace dravnik::mqtt

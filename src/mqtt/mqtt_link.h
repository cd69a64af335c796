#pragma once

#include "core/signal.h"
#include "mqtt/broker_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace dravnik::mqtt {

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retain = false;

    friend bool operator==(const MqttMessage&, const MqttMessage&) = default;
};

enum class LinkState {
    Off,        // not started, or stopped
    Connecting, // an attempt is under way
    Connected,  // the broker accepted the connection
    Refused,    // the broker answered and refused (name or password)
    Lost,       // no connection: the broker cannot be reached, or it went away
};

struct LinkOptions {
    BrokerSettings broker;
    std::string clientId;
    // false: the broker keeps the client's subscriptions and queues what
    // arrives for it while it is away.
    bool cleanSession = true;
    std::optional<MqttMessage> will;  // what the broker tells others if the link breaks
    std::optional<MqttMessage> birth; // published first on every connection
    std::vector<std::string> subscriptions; // QoS 1, made on every connection
};

// One connection to a broker, kept up in the background until stopped. Every
// message goes at QoS 1. Each connection starts afresh: whatever was handed
// over on an earlier one and not confirmed is the caller's to hand over again.
class MqttLink {
public:
    virtual ~MqttLink() = default;

    virtual void start(const LinkOptions& options) = 0;
    // The farewell goes out first when the link is up (a clean end, so the
    // broker keeps its will to itself).
    virtual void stop(std::optional<MqttMessage> farewell) = 0;
    // The id the broker's confirmation will carry; nothing when there is no
    // connection or the message was not taken.
    virtual std::optional<int> publish(const MqttMessage& message) = 0;

    core::Signal<LinkState, const std::string&> stateChanged; // with what went wrong, for the log
    core::Signal<int> confirmed;                              // on the current connection
    core::Signal<const MqttMessage&> received;
};

} // namespace dravnik::mqtt

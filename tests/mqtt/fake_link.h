#pragma once

#include "mqtt/mqtt_link.h"

#include <optional>
#include <string>
#include <vector>

namespace dravnik::testing {

// A broker link the test drives by hand: it records what is published and
// hands out ids, and the test says when the broker connects, refuses,
// confirms or goes away.
class FakeLink final : public mqtt::MqttLink {
public:
    std::optional<mqtt::LinkOptions> running;
    std::vector<std::optional<mqtt::MqttMessage>> farewells;
    std::vector<mqtt::MqttMessage> published;
    std::vector<int> ids; // of published, in the same order
    bool connected = false;

    void start(const mqtt::LinkOptions& options) override { running = options; }
    void stop(std::optional<mqtt::MqttMessage> farewell) override
    {
        farewells.push_back(std::move(farewell));
        running.reset();
        connected = false;
    }
    std::optional<int> publish(const mqtt::MqttMessage& message) override
    {
        if (!connected) {
            return std::nullopt;
        }
        published.push_back(message);
        ids.push_back(m_nextId);
        return m_nextId++;
    }

    void become(mqtt::LinkState state)
    {
        connected = state == mqtt::LinkState::Connected;
        stateChanged(state, "test");
    }
    // The payloads published on one topic, in order.
    std::vector<std::string> payloadsOn(const std::string& topic) const
    {
        std::vector<std::string> payloads;
        for (const mqtt::MqttMessage& message : published) {
            if (message.topic == topic) {
                payloads.push_back(message.payload);
            }
        }
        return payloads;
    }
    // The id of the n-th message published on a topic (from 0).
    int idOf(const std::string& topic, std::size_t n) const
    {
        for (std::size_t i = 0; i < published.size(); ++i) {
            if (published[i].topic == topic && n-- == 0) {
                return ids[i];
            }
        }
        return -1;
    }

private:
    int m_nextId = 1;
};

} // namespace dravnik::testing

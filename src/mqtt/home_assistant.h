#pragma once

#include "mqtt/mqtt_link.h"

#include <string_view>
#include <vector>

namespace dravnik::mqtt {

inline constexpr std::string_view kDiscoveryPrefix = "homeassistant";

// Home Assistant's discovery messages (retained) for one supervised object:
// a connectivity sensor that is on while the object is heard, and a sensor
// showing its last event, both read from the object's state topic and
// unavailable while the desk is offline. A home-automation user gets the
// objects without configuring anything.
std::vector<MqttMessage> discoveryMessages(std::string_view prefix, std::string_view account);

// Empty retained messages on the same topics: Home Assistant forgets the object.
std::vector<MqttMessage> discoveryRemovals(std::string_view prefix, std::string_view account);

} // namespace dravnik::mqtt

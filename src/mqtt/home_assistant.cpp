#include "mqtt/home_assistant.h"

#include "core/cp1251.h"
#include "core/json_text.h"
#include "mqtt/topics.h"

#include <string>

namespace dravnik::mqtt {
namespace {

// Discovery ids allow letters, digits, "_" and "-" only; other bytes are
// spelled out so that two objects can never share an id.
std::string discoveryId(std::string_view bytes)
{
    std::string id = topicLevel(bytes);
    for (char& c : id) {
        if (c == '%') {
            c = '_';
        }
    }
    return id;
}

std::string quoted(std::string_view value)
{
    std::string out;
    core::appendJsonString(out, value);
    return out;
}

} // namespace

std::vector<MqttMessage> discoveryMessages(std::string_view prefix, std::string_view account)
{
    const std::string node = "dravnik_" + discoveryId(prefix);
    const std::string object = discoveryId(account);
    const std::string name = core::cp1251ToUtf8(account);
    const std::string device = std::string(R"("device":{"identifiers":[)") + quoted(node + "_" + object) +
                               R"(],"name":)" + quoted("Об'єкт " + name) +
                               R"(,"manufacturer":"Dravnik","model":"Об'єкт охорони"})";
    const std::string common = R"(,"state_topic":)" + quoted(objectTopic(prefix, account)) +
                               R"(,"availability_topic":)" + quoted(statusTopic(prefix)) +
                               R"(,"payload_available":"online","payload_not_available":"offline",)" + device;

    const std::string link = node + "_" + object + "_link";
    const std::string event = node + "_" + object + "_event";
    return {
        {std::string(kDiscoveryPrefix) + "/binary_sensor/" + node + "/" + object + "_link/config",
         R"({"name":"Зв'язок","unique_id":)" + quoted(link) +
             R"(,"device_class":"connectivity","value_template":"{{ 'ON' if value_json.supervision != 'lost' else 'OFF' }}")" +
             common + "}",
         true},
        {std::string(kDiscoveryPrefix) + "/sensor/" + node + "/" + object + "_event/config",
         R"({"name":"Остання подія","unique_id":)" + quoted(event) +
             R"(,"icon":"mdi:shield-alert","value_template":"{{ value_json.last.event }} {{ value_json.last.text }}")" +
             R"(,"json_attributes_topic":)" + quoted(objectTopic(prefix, account)) +
             R"(,"json_attributes_template":"{{ value_json.last | tojson }}")" + common + "}",
         true},
    };
}

std::vector<MqttMessage> discoveryRemovals(std::string_view prefix, std::string_view account)
{
    std::vector<MqttMessage> removals = discoveryMessages(prefix, account);
    for (MqttMessage& message : removals) {
        message.payload.clear();
    }
    return removals;
}

} // namespace dravnik::mqtt

#include "mqtt/topics.h"

namespace dravnik::mqtt {

std::string eventsTopic(std::string_view prefix) { return std::string(prefix) + "/events"; }

std::string acksTopic(std::string_view prefix) { return std::string(prefix) + "/acks"; }

std::string statusTopic(std::string_view prefix) { return std::string(prefix) + "/status"; }
std::string queueTopic(std::string_view prefix) { return std::string(prefix) + "/queue"; }

std::string seatTopic(std::string_view prefix, std::string_view seat, std::string_view leaf)
{
    return std::string(prefix) + "/seats/" + std::string(seat) + "/" + std::string(leaf);
}

std::optional<std::pair<std::string, std::string>> seatOfTopic(std::string_view prefix, std::string_view topic)
{
    const std::string start = std::string(prefix) + "/seats/";
    if (!topic.starts_with(start)) {
        return std::nullopt;
    }
    topic.remove_prefix(start.size());
    const std::size_t slash = topic.find('/');
    if (slash == 0 || slash == std::string_view::npos || topic.find('/', slash + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::pair(std::string(topic.substr(0, slash)), std::string(topic.substr(slash + 1)));
}

std::string objectTopic(std::string_view prefix, std::string_view account)
{
    return std::string(prefix) + "/objects/" + topicLevel(account);
}

std::string topicLevel(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string level;
    for (const char c : bytes) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                           c == '_';
        if (plain) {
            level.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            level.push_back('%');
            level.push_back(kHex[byte >> 4]);
            level.push_back(kHex[byte & 0x0F]);
        }
    }
    return level;
}

} // namespace dravnik::mqtt

#include "sim/json_object.h"

#include <cstdio>

namespace dravnik::sim {

std::string threeDecimals(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

JsonObject& JsonObject::add(std::string_view key, std::int64_t value)
{
    addRaw(key, std::to_string(value));
    return *this;
}

JsonObject& JsonObject::add(std::string_view key, std::optional<double> value)
{
    if (!value) {
        addRaw(key, "null");
        return *this;
    }
    addRaw(key, threeDecimals(*value));
    return *this;
}

JsonObject& JsonObject::add(std::string_view key, std::string_view text)
{
    addRaw(key, "\"" + std::string(text) + "\"");
    return *this;
}

JsonObject& JsonObject::add(std::string_view key, const JsonObject& nested)
{
    addRaw(key, nested.text());
    return *this;
}

void JsonObject::addRaw(std::string_view key, const std::string& value)
{
    if (!m_members.empty()) {
        m_members += ',';
    }
    m_members += "\"" + std::string(key) + "\":" + value;
}

} // namespace dravnik::sim

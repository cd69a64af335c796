#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::sim {

// Every figure of the simulator is shown with three decimals.
std::string threeDecimals(double value);

// A one-line JSON object for scripts: keys in the order they are added.
// Keys and text values are ASCII chosen by the simulator itself.
class JsonObject final {
public:
    JsonObject& add(std::string_view key, std::int64_t value);
    JsonObject& add(std::string_view key, std::optional<double> value); // null when absent
    JsonObject& add(std::string_view key, std::string_view text);
    JsonObject& add(std::string_view key, const JsonObject& nested);

    std::string text() const { return "{" + m_members + "}"; }

private:
    void addRaw(std::string_view key, const std::string& value);

    std::string m_members;
};

} // namespace dravnik::sim

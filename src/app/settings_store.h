#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::app {

// Where the operator's settings persist between runs. A read gives nothing
// when the value is absent or stored with another type, so a damaged store
// never keeps the desk from starting with its defaults.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<std::string> readString(std::string_view name) = 0;
    virtual std::optional<int> readInteger(std::string_view name) = 0;
    virtual std::optional<bool> readBoolean(std::string_view name) = 0;

    virtual void writeString(std::string_view name, std::string_view value) = 0;
    virtual void writeInteger(std::string_view name, int value) = 0;
    virtual void writeBoolean(std::string_view name, bool value) = 0;
    // Makes the writes durable; false when they could not be stored.
    virtual bool flush() = 0;

    // The file the values live in; empty where they live elsewhere (the
    // registry). They may include a password, so it must stay private.
    virtual std::filesystem::path file() const { return {}; }
};

} // namespace dravnik::app

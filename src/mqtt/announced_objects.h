#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace dravnik::mqtt {

inline constexpr std::string_view kAnnouncedFileName = "MqttDiscovery.txt";

// The objects whose Home Assistant discovery messages this desk left
// retained on the broker, by prefix: one "prefix<TAB>object" line each, so
// that an object that leaves the supervision list (also while the console
// was stopped) has them taken back.
class AnnouncedObjects final {
public:
    using Object = std::pair<std::string, std::string>; // prefix, account

    explicit AnnouncedObjects(std::filesystem::path path) : m_path(std::move(path)) {}

    // None when the file is missing or unreadable.
    std::set<Object> load() const;
    // Replaced in one step. Throws core::FileError.
    void save(const std::set<Object>& objects) const;

private:
    std::filesystem::path m_path;
};

} // namespace dravnik::mqtt

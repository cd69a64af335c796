#include "mqtt/announced_objects.h"

#include "core/durable_file.h"
#include "core/text_lines.h"

namespace dravnik::mqtt {

std::set<AnnouncedObjects::Object> AnnouncedObjects::load() const
{
    std::set<Object> objects;
    std::string text;
    try {
        text = core::readWholeFile(m_path);
    } catch (const core::FileError&) {
        return objects;
    }
    for (const std::string& line : core::splitLines(text)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && tab + 1 < line.size()) {
            objects.emplace(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    return objects;
}

void AnnouncedObjects::save(const std::set<Object>& objects) const
{
    std::string text;
    for (const auto& [prefix, account] : objects) {
        text += prefix + '\t' + account + "\r\n";
    }
    core::replaceFileDurably(m_path, text);
}

} // namespace dravnik::mqtt

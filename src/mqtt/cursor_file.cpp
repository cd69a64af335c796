#include "mqtt/cursor_file.h"

#include "core/durable_file.h"
#include "core/text_lines.h"

#include <charconv>
#include <string>
#include <vector>

namespace dravnik::mqtt {

core::FollowerMark CursorFile::load() const
{
    std::string content;
    try {
        content = core::readWholeFile(m_path);
    } catch (const core::FileError&) {
        return {};
    }
    const std::vector<std::string> lines = core::splitLines(content);
    if (lines.size() != 2) {
        return {};
    }
    int handled = 0;
    const std::string& number = lines[0];
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), handled);
    if (error != std::errc{} || end != number.data() + number.size() || handled < 0) {
        return {};
    }
    return {handled, lines[1]};
}

void CursorFile::save(const core::FollowerMark& mark) const
{
    core::replaceFileDurably(m_path, std::to_string(mark.handled) + "\r\n" + mark.lastLine + "\r\n");
}

} // namespace dravnik::mqtt

#include "core/awaiting_file.h"

#include "core/durable_file.h"
#include "core/text_lines.h"

#include <charconv>
#include <system_error>

namespace dravnik::core {
namespace {

constexpr std::size_t kDateTimeLength = 17; // "dd.mm.yy hh:mm:ss"

std::optional<int> count(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<AwaitingSnapshot> AwaitingFile::load() const
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_path, error))) {
        return std::nullopt;
    }
    const std::vector<std::string> lines = splitLines(readWholeFile(m_path));
    const std::optional<int> handled = lines.empty() ? std::nullopt : count(lines[0]);
    if (!handled || lines.size() < 2) {
        throw FileError(m_path.string() + ": not a list of waiting alarms");
    }
    AwaitingSnapshot snapshot{{*handled, lines[1]}, {}};
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::optional<LocalDateTime> since = parseDateTime(std::string_view(line).substr(0, kDateTimeLength));
        if (!since || line.size() <= kDateTimeLength + 1 || line[kDateTimeLength] != ' ') {
            throw FileError(m_path.string() + ": line " + std::to_string(i + 1) + " is not a waiting alarm");
        }
        snapshot.alarms.push_back({*since, line.substr(kDateTimeLength + 1)});
    }
    return snapshot;
}

void AwaitingFile::save(const AwaitingSnapshot& snapshot) const
{
    std::string text = std::to_string(snapshot.mark.handled) + "\r\n" + snapshot.mark.lastLine + "\r\n";
    for (const AwaitingAlarm& alarm : snapshot.alarms) {
        text += formatDate(alarm.since) + ' ' + formatTime(alarm.since) + ' ' + alarm.journalLine + "\r\n";
    }
    replaceFileDurably(m_path, text);
}

} // namespace dravnik::core

#include "core/ack_record.h"

#include <charconv>

namespace dravnik::core {
namespace {

constexpr std::size_t kDateTimeLength = 17; // "dd.mm.yy hh:mm:ss"

} // namespace

std::string composeAckLine(const AckRecord& record)
{
    std::string line = formatDate(record.acknowledged);
    line.push_back(' ');
    line += formatTime(record.acknowledged);
    line.push_back(' ');
    line += record.journalLine;
    line.push_back(' ');
    line += std::to_string(record.waitedSeconds);
    return line;
}

std::optional<AckRecord> parseAckLine(std::string_view line)
{
    if (line.size() < 2 * kDateTimeLength + 3 || line[kDateTimeLength] != ' ') {
        return std::nullopt;
    }
    const std::size_t lastBlank = line.rfind(' ');
    if (lastBlank < 2 * kDateTimeLength + 1) {
        return std::nullopt;
    }
    const std::string_view journalLine = line.substr(kDateTimeLength + 1, lastBlank - kDateTimeLength - 1);
    const std::string_view seconds = line.substr(lastBlank + 1);

    const auto acknowledged = parseDateTime(line.substr(0, kDateTimeLength));
    if (!acknowledged || !parseDateTime(journalLine.substr(0, kDateTimeLength))) {
        return std::nullopt;
    }
    long long waited = 0;
    const char* const end = seconds.data() + seconds.size();
    // One way to write each number: no sign, no leading zero.
    if (seconds.empty() || seconds.front() < '0' || seconds.front() > '9' || (seconds.front() == '0' && seconds.size() > 1)) {
        return std::nullopt;
    }
    const auto [stop, error] = std::from_chars(seconds.data(), end, waited);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return AckRecord{*acknowledged, std::string(journalLine), waited};
}

} // namespace dravnik::core

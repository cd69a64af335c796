#include "core/ack_record.h"

#include "core/cp1251.h"

#include <charconv>

namespace dravnik::core {
namespace {

constexpr std::size_t kDateTimeLength = 17; // "dd.mm.yy hh:mm:ss"

// One way to write each number: no sign, no leading zero.
template <typename Number>
std::optional<Number> plainNumber(std::string_view text)
{
    if (text.empty() || text.front() < '0' || text.front() > '9' || (text.front() == '0' && text.size() > 1)) {
        return std::nullopt;
    }
    Number value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// What composeAckLine can have written as a name or comment: no control
// character, no byte without a character in Windows-1251.
bool writable(std::string_view field)
{
    return utf8ToCp1251Field(cp1251ToUtf8(field)) == field;
}

bool hasAddedFields(const AckRecord& record)
{
    return !record.operatorName.empty() || record.disposition != 0 || !record.comment.empty();
}

// The fields a desk without operators writes.
std::optional<AckRecord> parseFirstFields(std::string_view line)
{
    if (line.size() < 2 * kDateTimeLength + 3 || line[kDateTimeLength] != ' ') {
        return std::nullopt;
    }
    const std::size_t lastBlank = line.rfind(' ');
    if (lastBlank < 2 * kDateTimeLength + 1) {
        return std::nullopt;
    }
    const std::string_view journalLine = line.substr(kDateTimeLength + 1, lastBlank - kDateTimeLength - 1);
    const auto acknowledged = parseDateTime(line.substr(0, kDateTimeLength));
    const auto waited = plainNumber<long long>(line.substr(lastBlank + 1));
    if (!acknowledged || !parseDateTime(journalLine.substr(0, kDateTimeLength)) || !waited) {
        return std::nullopt;
    }
    return AckRecord{*acknowledged, std::string(journalLine), *waited};
}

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
    if (hasAddedFields(record)) {
        line.push_back('\t');
        line += utf8ToCp1251Field(record.operatorName);
        line.push_back('\t');
        line += std::to_string(record.disposition);
        line.push_back('\t');
        line += utf8ToCp1251Field(record.comment);
    }
    return line;
}

std::optional<AckRecord> parseAckLine(std::string_view line)
{
    // The added fields are the last three after a TAB; none of them holds one.
    const std::size_t commentTab = line.rfind('\t');
    if (commentTab == std::string_view::npos) {
        return parseFirstFields(line);
    }
    const std::size_t dispositionTab = commentTab == 0 ? std::string_view::npos : line.rfind('\t', commentTab - 1);
    const std::size_t operatorTab =
        dispositionTab == std::string_view::npos || dispositionTab == 0 ? std::string_view::npos
                                                                        : line.rfind('\t', dispositionTab - 1);
    std::optional<AckRecord> record =
        operatorTab == std::string_view::npos ? std::nullopt : parseFirstFields(line.substr(0, operatorTab));
    const auto disposition = record ? plainNumber<int>(line.substr(dispositionTab + 1, commentTab - dispositionTab - 1))
                                    : std::nullopt;
    const std::string_view name = record ? line.substr(operatorTab + 1, dispositionTab - operatorTab - 1) : "";
    const std::string_view comment = record ? line.substr(commentTab + 1) : "";
    // Three empty fields are never written: a line without them is the old form.
    const bool empty = disposition == 0 && name.empty() && comment.empty();
    if (!record || !disposition || empty || !writable(name) || !writable(comment)) {
        // A report may bring a TAB of its own into the journal line.
        return parseFirstFields(line);
    }
    record->operatorName = cp1251ToUtf8(name);
    record->disposition = *disposition;
    record->comment = cp1251ToUtf8(comment);
    return record;
}

} // namespace dravnik::core

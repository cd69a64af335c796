#include "core/arming_file.h"

#include "core/card_book.h"
#include "core/clock.h"
#include "core/text_lines.h"

#include <optional>

namespace dravnik::core {
namespace {

constexpr std::string_view kHeader = "; об'єкт;стан;з;кінець вікна;E454;початок вікна;E453";
constexpr std::string_view kNone = "-";

std::string moment(long long seconds)
{
    if (seconds < 0) {
        return std::string(kNone);
    }
    const LocalDateTime when = fromCalendarSeconds(seconds);
    return formatDate(when) + ' ' + formatTime(when);
}

// A moment or "-" (-1).
std::optional<long long> momentOf(std::string_view text)
{
    if (text == kNone) {
        return -1;
    }
    const std::optional<LocalDateTime> when = parseDateTime(text);
    return when ? std::optional<long long>(calendarSeconds(*when)) : std::nullopt;
}

// "E454" or "E453" while it stands, "-" after its restore.
std::optional<bool> standing(std::string_view text, std::string_view key)
{
    if (text == key) {
        return true;
    }
    return text == kNone ? std::optional<bool>(false) : std::nullopt;
}

bool isAccount(std::string_view text)
{
    if (text.empty() || text.size() > 16) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::optional<ArmingRecord> recordOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = line.find(';');
        fields.push_back(trimmed(line.substr(0, end)));
        if (end == std::string_view::npos) {
            break;
        }
        line.remove_prefix(end + 1);
    }
    if (fields.size() != 7 || !isAccount(fields[0])) {
        return std::nullopt;
    }
    ArmingRecord record{std::string(fields[0]), {}};
    ScheduleState& state = record.state;
    if (fields[1] == "armed") {
        state.arming = ScheduleState::Arming::Armed;
    } else if (fields[1] == "disarmed") {
        state.arming = ScheduleState::Arming::Disarmed;
    } else {
        return std::nullopt;
    }
    const std::optional<LocalDateTime> since = parseDateTime(fields[2]);
    const std::optional<long long> closeDeadline = momentOf(fields[3]);
    const std::optional<bool> failedToClose = standing(fields[4], "E454");
    const std::optional<long long> openDeadline = momentOf(fields[5]);
    const std::optional<bool> failedToOpen = standing(fields[6], "E453");
    if (!since || !closeDeadline || !failedToClose || !openDeadline || !failedToOpen) {
        return std::nullopt;
    }
    state.since = calendarSeconds(*since);
    state.closeDeadline = *closeDeadline;
    state.failedToClose = *failedToClose;
    state.openDeadline = *openDeadline;
    state.failedToOpen = *failedToOpen;
    return record;
}

} // namespace

std::string writeArmingStates(const ArmingStates& states)
{
    std::string text(kHeader);
    text += "\r\n";
    for (const auto& [number, record] : states) {
        const ScheduleState& state = record.state;
        if (state.arming == ScheduleState::Arming::Unknown) {
            continue;
        }
        text += record.account;
        text += state.arming == ScheduleState::Arming::Armed ? ";armed;" : ";disarmed;";
        text += moment(state.since) + ';' + moment(state.closeDeadline) + ';';
        text += state.failedToClose ? "E454;" : "-;";
        text += moment(state.openDeadline) + ';';
        text += state.failedToOpen ? "E453" : "-";
        text += "\r\n";
    }
    return text;
}

ArmingReading readArmingStates(std::string_view text)
{
    ArmingReading reading;
    int number = 0;
    for (const std::string& line : splitLines(text)) {
        ++number;
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == ';') {
            continue;
        }
        if (std::optional<ArmingRecord> record = recordOf(content)) {
            const std::string key = cardNumber(record->account);
            reading.states.insert_or_assign(key, std::move(*record));
        } else {
            reading.badLines.push_back(number);
        }
    }
    return reading;
}

} // namespace dravnik::core

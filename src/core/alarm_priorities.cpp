#include "core/alarm_priorities.h"

#include "core/event_look.h"
#include "core/journal_record.h"
#include "core/text_lines.h"

namespace dravnik::core {
namespace {

// The kind's name in the file: its plan's section without "plan:".
std::string_view kindName(std::size_t kind)
{
    return planSection(static_cast<PlanKind>(kind)).substr(5);
}

} // namespace

int AlarmPriorities::of(std::string_view journalLine) const
{
    const std::optional<JournalRecord> record = parseJournalLine(journalLine);
    if (!record) {
        return kOther;
    }
    const std::optional<PlanKind> kind = planKindOf(lookOfEvent(record->key).key, record->tag == "TST");
    return kind ? byKind[static_cast<std::size_t>(*kind)] : kOther;
}

PrioritiesReading readAlarmPriorities(std::string_view text)
{
    PrioritiesReading reading;
    int number = 0;
    for (const std::string& line : splitLines(text)) {
        ++number;
        std::string_view content = trimmed(std::string_view(line).substr(0, line.find(';')));
        if (number == 1 && content.starts_with("\xEF\xBB\xBF")) {
            content = trimmed(content.substr(3));
        }
        if (content.empty()) {
            continue;
        }
        const std::size_t equals = content.find('=');
        const std::string_view name = trimmed(content.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? "" : trimmed(content.substr(equals + 1));
        bool read = false;
        for (std::size_t kind = 0; kind < kPlanKindCount && !read; ++kind) {
            if (name == kindName(kind) && value.size() == 1 && value[0] >= '1' && value[0] <= '9') {
                reading.priorities.byKind[kind] = value[0] - '0';
                read = true;
            }
        }
        if (!read) {
            reading.badLines.push_back(number);
        }
    }
    return reading;
}

std::string writeAlarmPriorities(const AlarmPriorities& priorities)
{
    std::string text = "; пріоритет тривог за видом: 1 найперший\r\n";
    for (std::size_t kind = 0; kind < kPlanKindCount; ++kind) {
        text += std::string(kindName(kind)) + '=' + std::to_string(priorities.byKind[kind]) + "\r\n";
    }
    return text;
}

} // namespace dravnik::core

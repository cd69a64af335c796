#include "core/alarm_queue.h"

#include "core/text_lines.h"

#include <algorithm>

namespace dravnik::core {

void AlarmQueue::follow(const std::vector<AwaitingAlarm>& waiting, const AlarmPriorities& priorities)
{
    // Holds of the alarms as they stood, in order, to hand on to the same alarms.
    std::vector<std::pair<std::string, AlarmHold>> holds = std::move(m_restored);
    m_restored.clear();
    for (QueuedAlarm& queued : m_ordered) {
        if (queued.hold) {
            holds.emplace_back(std::move(queued.alarm.journalLine), std::move(*queued.hold));
        }
    }
    std::vector<QueuedAlarm> next;
    next.reserve(waiting.size());
    for (const AwaitingAlarm& alarm : waiting) {
        QueuedAlarm queued{alarm, priorities.of(alarm.journalLine), std::nullopt};
        const auto hold = std::find_if(holds.begin(), holds.end(),
                                       [&](const auto& entry) { return entry.first == alarm.journalLine; });
        if (hold != holds.end()) {
            queued.hold = std::move(hold->second);
            holds.erase(hold);
        }
        next.push_back(std::move(queued));
    }
    // Stable: alarms of one priority and second keep the order they came in.
    std::stable_sort(next.begin(), next.end(), [](const QueuedAlarm& a, const QueuedAlarm& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.alarm.since < b.alarm.since;
    });
    m_ordered = std::move(next);
}

AlarmQueue::Taking AlarmQueue::take(std::string_view journalLine, const AlarmHold& hold, std::string* heldBy)
{
    QueuedAlarm* held = nullptr;
    for (QueuedAlarm& queued : m_ordered) {
        if (queued.alarm.journalLine != journalLine) {
            continue;
        }
        if (!queued.hold) {
            queued.hold = hold;
            return Taking::Taken;
        }
        if (queued.hold->seat == hold.seat && queued.hold->operatorName == hold.operatorName) {
            return Taking::Taken; // asked again: a seat that missed its answer
        }
        held = held != nullptr ? held : &queued;
    }
    if (held == nullptr) {
        return Taking::NotWaiting;
    }
    if (heldBy != nullptr) {
        *heldBy = held->hold->operatorName;
    }
    return Taking::HeldByAnother;
}

bool AlarmQueue::release(std::string_view journalLine, std::string_view seat)
{
    for (QueuedAlarm& queued : m_ordered) {
        if (queued.alarm.journalLine == journalLine && queued.hold && queued.hold->seat == seat) {
            queued.hold.reset();
            return true;
        }
    }
    return false;
}

int AlarmQueue::releaseSeat(std::string_view seat)
{
    int released = 0;
    for (QueuedAlarm& queued : m_ordered) {
        if (queued.hold && queued.hold->seat == seat) {
            queued.hold.reset();
            ++released;
        }
    }
    return released;
}

std::string AlarmQueue::holdsText() const
{
    std::string text;
    for (const QueuedAlarm& queued : m_ordered) {
        if (queued.hold) {
            text += queued.hold->seat + '\t' + queued.hold->operatorName + '\t' + formatDate(queued.hold->since) + ' ' +
                    formatTime(queued.hold->since) + '\t' + queued.alarm.journalLine + "\r\n";
        }
    }
    return text;
}

void AlarmQueue::restoreHolds(std::string_view text)
{
    for (const std::string& line : splitLines(text)) {
        std::vector<std::string_view> fields;
        std::string_view rest = line;
        for (int i = 0; i < 3; ++i) {
            const std::size_t tab = rest.find('\t');
            if (tab == std::string_view::npos) {
                break;
            }
            fields.push_back(rest.substr(0, tab));
            rest.remove_prefix(tab + 1);
        }
        const std::optional<LocalDateTime> since =
            fields.size() == 3 ? parseDateTime(fields[2]) : std::optional<LocalDateTime>();
        if (!since || fields[0].empty() || rest.empty()) {
            continue;
        }
        m_restored.emplace_back(std::string(rest), AlarmHold{std::string(fields[0]), std::string(fields[1]), *since});
    }
}

} // namespace dravnik::core

#pragma once

#include "core/alarm_priorities.h"
#include "core/awaiting_file.h"
#include "core/clock.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// An operator handling a waiting alarm, and at which seat.
struct AlarmHold {
    std::string seat;
    std::string operatorName;
    LocalDateTime since;

    friend bool operator==(const AlarmHold&, const AlarmHold&) = default;
};

struct QueuedAlarm {
    AwaitingAlarm alarm;
    int priority = AlarmPriorities::kOther;
    std::optional<AlarmHold> hold;

    friend bool operator==(const QueuedAlarm&, const QueuedAlarm&) = default;
};

// The one queue of waiting alarms every operator position shares: the
// desk's waiting alarms by priority, oldest first within a priority, each
// with who holds it. An alarm is held by one operator at a time: the first
// to take it has it until they let it go, their seat goes, or it is
// acknowledged. Alarms with the same journal line are told apart by their
// order.
class AlarmQueue final {
public:
    // The alarms waiting now, oldest first: holds stay with their alarms,
    // and go with the alarms that no longer wait.
    void follow(const std::vector<AwaitingAlarm>& waiting, const AlarmPriorities& priorities);
    const std::vector<QueuedAlarm>& ordered() const { return m_ordered; }

    enum class Taking { Taken, HeldByAnother, NotWaiting };
    // The first waiting alarm with this journal line that nobody holds goes
    // to `hold` (one the same operator holds at the same seat already
    // stays theirs); `heldBy` tells who has it when none is free.
    Taking take(std::string_view journalLine, const AlarmHold& hold, std::string* heldBy = nullptr);
    // Lets go of an alarm the seat holds; false when it holds no such alarm.
    bool release(std::string_view journalLine, std::string_view seat);
    // Lets go of everything the seat holds; how many.
    int releaseSeat(std::string_view seat);

    // The holds as kept across a restart: a line each, seat, operator, since
    // and the journal line, separated by TABs.
    std::string holdsText() const;
    // Holds read back, given to their alarms by the next follow; a line that
    // cannot be read is left out.
    void restoreHolds(std::string_view text);

private:
    std::vector<QueuedAlarm> m_ordered;
    std::vector<std::pair<std::string, AlarmHold>> m_restored; // journal line, hold
};

} // namespace dravnik::core

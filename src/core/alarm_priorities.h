#pragma once

#include "core/object_card.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kPrioritiesFileName = "Priorities.txt";

// The order in which waiting alarms are to be handled, by kind of event:
// 1 first. Fire, panic and medical come first, then burglary, then
// troubles, lost links and schedule exceptions; an administrator may set
// another order in Priorities.txt.
struct AlarmPriorities {
    std::array<int, kPlanKindCount> byKind = {2, 1, 1, 1, 3, 3, 3}; // in PlanKind order
    // An alarm of no kind (a trouble-coloured code outside 3xx, say).
    static constexpr int kOther = 3;

    // The priority of a waiting alarm from its journal line.
    int of(std::string_view journalLine) const;

    friend bool operator==(const AlarmPriorities&, const AlarmPriorities&) = default;
};

// Priorities.txt: "fire=1" a line, the kinds named as the cards' plans are
// (alarm, fire, panic, medical, trouble, supervision, schedule), priorities
// 1 to 9; ";" starts a note. A kind not named keeps its default.
struct PrioritiesReading {
    AlarmPriorities priorities;
    std::vector<int> badLines; // numbered from 1
};
PrioritiesReading readAlarmPriorities(std::string_view text);
std::string writeAlarmPriorities(const AlarmPriorities& priorities);

} // namespace dravnik::core

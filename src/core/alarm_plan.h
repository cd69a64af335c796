#pragma once

#include "core/card_book.h"
#include "core/object_card.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// What the operator handling an alarm needs of its object's card.
struct AlarmPlan {
    std::string account;  // UTF-8
    std::string shownKey; // "E130"
    std::string zone;     // as the report carries it
    std::optional<PlanKind> kind;
    const ObjectCard* card = nullptr; // nullptr: the object has no card
    std::vector<std::string> steps;   // the plan for the kind; empty without one
    std::string eventName;            // the zone's or user's name; empty when the card gives none
};

// The plan for an event by its journal line; nullopt for a line that is not
// a journal line. Valid while the book is not looked at again.
std::optional<AlarmPlan> alarmPlanOf(const CardBook& cards, std::string_view journalLine);

} // namespace dravnik::core

#pragma once

#include "core/schedule_rule.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kArmingFileName = "Arming.txt";

// Whether an object is armed and since when, and the schedule exceptions
// that stand, as the desk last knew them.
struct ArmingRecord {
    std::string account; // as the object's reports carry it
    ScheduleState state;

    friend bool operator==(const ArmingRecord&, const ArmingRecord&) = default;
};

// By object number as cards are keyed (cardNumber).
using ArmingStates = std::map<std::string, ArmingRecord, std::less<>>;

// Arming.txt: a line per object whose arming is known,
// "1234;disarmed;13.12.26 08:01:10;13.12.26 19:15:00;E454;-;-": the account,
// armed or disarmed, since when, the end of the window whose closing was
// checked last and whether its E454 stands, the start of the window whose
// opening was checked last and whether its E453 stands ("-" for none).
std::string writeArmingStates(const ArmingStates& states);

struct ArmingReading {
    ArmingStates states;
    std::vector<int> badLines; // numbered from 1
};
ArmingReading readArmingStates(std::string_view text);

} // namespace dravnik::core

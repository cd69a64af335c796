#pragma once

#include "core/event_table.h"
#include "core/report_line.h"

#include <string>
#include <string_view>

namespace dravnik::core {

// How the event table shows one event: its category, whether it is a
// restore, the row colour and the event cell. The table's decoder and every
// reader of history take it from here, so both always show an event alike.
inline constexpr int kAlarmCategory = 1;
inline constexpr int kTroubleCategory = 3;

struct EventLook {
    int category = 0;          // 1..6 from the code's first digit; 0: none of the six, never shown in the table
    bool restore = false;      // shown qualifier "R"
    RowColour colour = RowColour::None;
    std::string key;           // UTF-8: the key as shown, e.g. "E130"
    std::string prefix;        // UTF-8: the shown key and ": " or ": Відновлення-" (the key alone for category 0)
    std::string_view description; // DescribeEvent of the shown key

    std::string text() const { return prefix + std::string(description); } // the event cell
};

// key: qualifier and code as received (report line positions 12-15), e.g.
// "E130", or "1130", which shows as E130.
EventLook lookOfEvent(std::string_view key);

// The lines the desk raises from the objects' opening schedules (SCH):
// openings and closings are often hidden as routine, but their exceptions
// and restores are shown whatever the category's box says, and the
// exceptions wait for acknowledgement like alarms.
inline bool isScheduleLine(PortTag tag) { return tag == PortTag::Sch; }

} // namespace dravnik::core

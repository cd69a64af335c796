#pragma once

#include "core/event_table.h"

namespace dravnik::app {

// The event table as the desk and a viewer seat open it: the header row with
// its texts, alignment and column widths, and one empty row.
void prepareEventTable(core::EventTable& table);

} // namespace dravnik::app

#pragma once

#include "app/event_sink.h"
#include "core/event_table.h"
#include "core/signal.h"
#include "core/status_bar.h"

namespace dravnik::app {

// Tells the sink what a table shows: each row as it is filled, each row that
// leaves, and the status panels as they change (not the clock, not the
// count of waiting alarms, which has an event of its own). A warning also
// goes to stderr, for a service's log.
void forwardTableEvents(EventSink& sink, core::EventTable& table, core::Signal<int>& rowFilled,
                        core::StatusBar& status);

} // namespace dravnik::app

#pragma once

#include "supervision/supervision_list.h"
#include "support/core_stack.h"

#include <string_view>

namespace dravnik::testing {

// The parts of the desk that object supervision works with, wired as the
// desk wires them, in a temporary working folder whose events.txt holds the
// given journal.
struct SupervisionDesk : CoreStack {
    SupervisionDesk(const core::LocalDateTime& now, std::string_view journalText)
        : CoreStack(journalText, [](core::ControlSet& set) { set.add({.name = "MainForm"}); })
    {
        clock.time = now;
    }

    supervision::SupervisionList supervision{objects, journal, decoder, guard, sounds, dialogs};
};

} // namespace dravnik::testing

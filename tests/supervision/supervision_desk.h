#pragma once

#include "core/decoder_controls.h"
#include "core/event_decoder.h"
#include "supervision/supervision_list.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <string_view>

namespace dravnik::testing {

// The parts of the desk that object supervision works with, wired as the
// desk wires them, in a temporary working folder whose events.txt holds the
// given journal.
struct SupervisionDesk {
    SupervisionDesk(const core::LocalDateTime& now, std::string_view journalText)
        : clock(clockAt(now)), controls(deskControls())
    {
        dir.write("events.txt", journalText);
        journal.load();
    }

    static FakeClock clockAt(const core::LocalDateTime& now)
    {
        FakeClock clock;
        clock.time = now;
        return clock;
    }

    static core::ControlSet deskControls()
    {
        core::ControlSet set;
        core::defineDecoderControls(set);
        set.add({.name = "MainForm"});
        return set;
    }

    TempDir dir;
    FakeClock clock;
    core::ControlSet controls;
    core::EventTable table;
    core::Journal journal{dir / "events.txt", clock};
    core::ObjectFile objects{dir / "Objects.txt"};
    RecordingSounds sounds;
    core::StatusBar status;
    core::EventDecoder decoder{table, objects, journal, clock, sounds, status, controls};
    core::ReportGuard guard;
    FakeDialogs dialogs;
    supervision::SupervisionList supervision{objects, journal, decoder, guard, sounds, dialogs};
};

} // namespace dravnik::testing

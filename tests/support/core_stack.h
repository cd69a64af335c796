#pragma once

#include "core/controls.h"
#include "core/decoder_controls.h"
#include "core/event_decoder.h"
#include "core/event_table.h"
#include "core/journal.h"
#include "core/object_file.h"
#include "core/report_guard.h"
#include "core/status_bar.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <functional>
#include <string_view>

namespace dravnik::testing {

// The core objects a report passes through, wired as the desk wires them, in
// a working folder of their own whose events.txt starts with the given text.
// Clock, sounds and dialogs are fakes; `extraControls` adds the controls a
// layer under test needs besides the decoder's.
struct CoreStack {
    explicit CoreStack(std::string_view journalText = "",
                       const std::function<void(core::ControlSet&)>& extraControls = {})
        : controls(makeControls(extraControls))
    {
        dir.write("events.txt", journalText);
        journal.load();
    }

    static core::ControlSet makeControls(const std::function<void(core::ControlSet&)>& extraControls)
    {
        core::ControlSet set;
        core::defineDecoderControls(set);
        if (extraControls) {
            extraControls(set);
        }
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
    FakeDialogs dialogs;
    core::ReportGuard guard;
};

} // namespace dravnik::testing

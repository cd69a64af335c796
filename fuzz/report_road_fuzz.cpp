// What one TCP read, one serial chunk or one UDP datagram hands to the road
// of a report, with a real journal in a folder of its own. Whatever comes,
// a report is acknowledged only when its line is in events.txt, and nothing
// else is answered or journaled.
#include "core/durable_file.h"
#include "receivers/remote_commands.h"
#include "receivers/report_road.h"
#include "support/core_stack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace dravnik;

namespace {

struct Road {
    Road() : stack("", receivers::RemoteCommands::defineControls)
    {
        stack.dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n:5555 Shop       00A\r\n");
        stack.controls.setChecked(stack.controls.at("CB_TEST_MISC"), true);
    }
    testing::CoreStack stack;
    receivers::RemoteCommands commands{stack.controls, stack.decoder, stack.dialogs};
    receivers::ReportRoad road{stack.guard, stack.journal, stack.decoder, commands, {}};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Road world;
    if (size < 1) {
        return 0;
    }
    const std::uint8_t how = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    if ((how & 0x10) != 0) {
        // A poll queued for the account the input names, as an operator would.
        core::ControlSet& controls = world.stack.controls;
        controls.setText(controls.at("Edit_Opros"), std::string(bytes.substr(std::min<std::size_t>(7, bytes.size()), 4)));
        controls.setChecked(controls.at("sCheckBox_Opros"), true);
    }
    if ((how & 0x20) != 0) {
        world.stack.journal.clearList(); // the operator's Escape
    }

    const int before = world.stack.journal.JournalLineCount();
    std::string replies;
    int answers = 0;
    const receivers::ReplyWriter writer = [&](std::string_view reply) {
        replies.append(reply);
        ++answers;
    };
    receivers::ReportResult result;
    switch (how % 3) {
    case 0: result = world.road.tcpFrame(bytes, writer); break;
    case 1: result = world.road.serialFrame(bytes, writer); break;
    default: result = world.road.datagram(bytes, writer); break;
    }

    const int after = world.stack.journal.JournalLineCount();
    if (result.outcome == receivers::ReportOutcome::Accepted) {
        const std::string file = core::readWholeFile(world.stack.journal.path());
        if (after != before + 1 || answers != 1 || replies.empty() ||
            file.size() < 44 || file.compare(file.size() - 2, 2, "\r\n") != 0) {
            __builtin_trap();
        }
    } else if (after != before || answers != 0) {
        __builtin_trap();
    }
    if (world.stack.guard.held()) {
        __builtin_trap(); // a report must never leave the inputs blocked
    }
    // Each input leaves the state it found: what it added is released, so the
    // fuzzer's leak check (run after any input that keeps memory) stays quiet
    // and fast.
    world.stack.journal.emptyAfterHistory();
    world.stack.table.clearRowsFrom(1);
    world.stack.table.setRowCount(2);
    world.stack.sounds.played.clear();
    return 0;
}

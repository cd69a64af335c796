// A TCP stream or serial chunks, cut into reads and framed as the inputs do,
// or one UDP datagram, handed to the road of a report with a real journal in
// a folder of its own. Whatever comes, each report is acknowledged only when
// its line is in events.txt, a heartbeat is answered and not journaled,
// nothing else is answered or journaled, and the framer holds no more than
// its bound.
#include "core/durable_file.h"
#include "receivers/line_framer.h"
#include "receivers/remote_commands.h"
#include "receivers/report_road.h"
#include "support/core_stack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

    // One frame (or datagram) through the road, checked on its own.
    const auto take = [&](std::string_view frame, int input) {
        const int before = world.stack.journal.JournalLineCount();
        std::string replies;
        int answers = 0;
        const receivers::ReplyWriter writer = [&](std::string_view reply) {
            replies.append(reply);
            ++answers;
        };
        receivers::ReportResult result;
        switch (input) {
        case 0: result = world.road.tcpFrame(frame, writer); break;
        case 1: result = world.road.serialFrame(frame, writer); break;
        default: result = world.road.datagram(frame, writer); break;
        }
        const int after = world.stack.journal.JournalLineCount();
        if (result.outcome == receivers::ReportOutcome::Accepted) {
            const std::string file = core::readWholeFile(world.stack.journal.path());
            if (after != before + 1 || answers != 1 || replies.empty() || file.size() < 44 ||
                file.compare(file.size() - 2, 2, "\r\n") != 0) {
                __builtin_trap();
            }
        } else if (result.outcome == receivers::ReportOutcome::Heartbeat) {
            if (after != before || replies != "\x06") {
                __builtin_trap();
            }
        } else if (after != before || answers != 0) {
            __builtin_trap();
        }
    };

    const int input = how % 3;
    if (input == 2) {
        take(bytes, input);
    } else {
        // The second byte cuts the stream into up to four reads.
        receivers::LineFramer framer;
        const std::uint8_t cuts = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes.front());
        const std::string_view stream = bytes.empty() ? bytes : bytes.substr(1);
        std::vector<std::size_t> ends;
        for (int shift = 0; shift < 8; shift += 2) {
            ends.push_back(std::min(stream.size(), static_cast<std::size_t>((cuts >> shift) & 3U) * 11U + ends.size() * 23U));
        }
        ends.push_back(stream.size());
        std::sort(ends.begin(), ends.end());
        std::size_t start = 0;
        for (const std::size_t end : ends) {
            framer.append(stream.substr(start, end - start));
            start = end;
            while (const auto frame = framer.next()) {
                take(*frame, input);
            }
            if (framer.pendingSize() > receivers::LineFramer::kPendingLimit) {
                __builtin_trap();
            }
        }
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

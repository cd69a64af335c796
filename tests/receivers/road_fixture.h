#pragma once

#include "receivers/remote_commands.h"
#include "receivers/report_road.h"
#include "support/core_stack.h"

#include <string>
#include <vector>

namespace dravnik::testing {

// The event datagram of account 0012, event E130, group 01, zone 005: the
// line "5001 180012E13001005" DC4.
inline const std::string kEventDatagram{"\x00\x00\x01\x02\x00\x00\x01\x01\x03\x00\x00\x01\x00\x00\x05\x00", 16};

// The whole road of a report with real journal, decoder and command queue in
// a folder of its own; clock, sounds and dialogs are fakes.
class RoadFixture : public CoreStack {
public:
    RoadFixture() : CoreStack("", receivers::RemoteCommands::defineControls) {}

    // Arms command `index` (0 = poll) for an account as the operator would.
    void arm(std::size_t index, const std::string& account)
    {
        controls.setText(controls.at(receivers::kCommands[index].edit), account);
        controls.setChecked(controls.at(receivers::kCommands[index].checkBox), true);
    }
    bool armed(std::size_t index) const { return controls.at(receivers::kCommands[index].checkBox).checked; }
    const std::string& editText(std::size_t index) const { return controls.at(receivers::kCommands[index].edit).text; }
    void showTestEvents(bool shown) { controls.setChecked(controls.at("CB_TEST_MISC"), shown); }

    // A reply writer that logs the bytes, e.g. "reply 07 00".
    receivers::ReplyWriter loggingWriter()
    {
        return [this](std::string_view bytes) { log.push_back("reply " + hexBytes(bytes)); };
    }
    static std::string hexBytes(std::string_view bytes)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string text;
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            text += text.empty() ? "" : " ";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        }
        return text;
    }

    // Data rows of the table as "TAG ACCOUNT EVENT-TEXT".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> result;
        for (int row = 1; row + 1 < table.rowCount(); ++row) {
            result.push_back(table.cell(row, 1) + ' ' + table.cell(row, 2) + ' ' + table.cell(row, 3));
        }
        return result;
    }

    receivers::RemoteCommands commands{controls, decoder, dialogs};
    // What happened, in order; the supervision reset writes "reset ACCOUNT".
    std::vector<std::string> log;
    receivers::ReportRoad road{guard, journal, decoder, commands,
                               [this](std::string_view account) { log.push_back("reset " + std::string(account)); }};
};

} // namespace dravnik::testing

#pragma once

#include "core/clock.h"
#include "core/controls.h"
#include "core/event_table.h"
#include "core/journal.h"
#include "core/object_file.h"
#include "core/report_line.h"
#include "core/signal.h"
#include "core/sounds.h"
#include "core/status_bar.h"

#include <array>
#include <string_view>

namespace dravnik::core {

// A report that has just become a row, for those who follow what is shown.
struct ShownEvent {
    int row;
    PortTag tag;
    std::string_view line; // the report as received
    int category;          // 1..6
    bool restore;
    LocalDateTime when;    // as the row's date cell shows it
};

// AddEvent: turns one report line with its source tag into a row of the
// event table: category and visibility, cells, colour, sounds, the status
// summary, the 2000-row limit and auto-scroll. It neither journals nor
// acknowledges; callers journal first, so the day count already includes
// the report.
class EventDecoder final {
public:
    // The controls must hold the decoder's settings (defineDecoderControls).
    EventDecoder(EventTable& table, ObjectFile& objects, const Journal& journal, const Clock& clock,
                 SoundPlayer& sounds, StatusBar& status, const ControlSet& controls);

    void AddEvent(PortTag tag, std::string_view line);

    Signal<int> rowFilled; // the row just filled, before the table grows
    Signal<const ShownEvent&> eventShown; // right after rowFilled

private:
    EventTable& m_table;
    ObjectFile& m_objects;
    const Journal& m_journal;
    const Clock& m_clock;
    SoundPlayer& m_sounds;
    StatusBar& m_status;
    std::array<const Control*, 6> m_visible{};
    const Control& m_soundsOn;
    const Control& m_scroll;
};

} // namespace dravnik::core

#pragma once

#include "core/clock.h"
#include "core/controls.h"
#include "core/event_look.h"
#include "core/event_table.h"
#include "core/journal.h"
#include "core/object_file.h"
#include "core/report_line.h"
#include "core/signal.h"
#include "core/sounds.h"
#include "core/status_bar.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// A report that has just become a row, for those who follow what is shown.
struct ShownEvent {
    int row;
    PortTag tag;
    std::string_view line; // the report as received
    int category;          // 1..6
    bool restore;
    LocalDateTime when;    // as the row's date cell shows it
    bool restored = false; // waited before the console last stopped: shown again, quietly
};

// What a row shows besides the report itself: the desk looks it up when the
// report arrives; a seat that only views the desk's events is told it.
struct EventContext {
    LocalDateTime when;
    std::string address; // UTF-8
    int dayCount = 0;     // the day's journal lines, this report's included
    std::string port;     // the source as journaled; empty: the tag's own name
    std::vector<std::string> links; // that came with the event (a photo, a video clip)
    bool restored = false; // an alarm that waited when the console last stopped: no sound
    std::string name;      // the zone's or user's name from the object's card; empty: asked of the names given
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

    // The time now, the address from the object file, the journal's count,
    // and the links that came with the report.
    void AddEvent(PortTag tag, std::string_view line, const std::vector<std::string>& links = {});
    // The same for a line journaled with a time of its own (JournalAppendAt).
    void AddEventAt(PortTag tag, std::string_view line, const LocalDateTime& when);
    // A report shown as the desk showed it. Returns its row, 0 when its
    // category is hidden from the table.
    int ShowEvent(PortTag tag, std::string_view line, const EventContext& context);
    // An alarm that waited when the console last stopped, shown again with
    // its own time and port text, without a sound; its row, or 0.
    int ShowRestored(PortTag tag, std::string_view line, const LocalDateTime& since, std::string port);

    // Where the names of zones and users come from (the objects' cards):
    // an event whose zone or user has one shows it after its text.
    using EventNames =
        std::function<std::string(std::string_view account, std::string_view shownKey, std::string_view zone)>;
    void nameEventsWith(EventNames names) { m_names = std::move(names); }

    // Whether rows of this category (1..6) are shown in the table now.
    bool shows(int category) const;
    // Whether an event of this look from this port gets a row now.
    bool showsEvent(PortTag tag, const EventLook& look) const;

    Signal<int> rowFilled; // the row just filled, before the table grows
    Signal<const ShownEvent&> eventShown; // right after rowFilled

private:
    // The context is asked for only when the row is shown.
    int show(PortTag tag, std::string_view line, const std::function<EventContext()>& context);
    EventContext contextOf(std::string_view line, const LocalDateTime& when, std::vector<std::string> links) const;

    EventTable& m_table;
    ObjectFile& m_objects;
    const Journal& m_journal;
    const Clock& m_clock;
    SoundPlayer& m_sounds;
    StatusBar& m_status;
    std::array<const Control*, 6> m_visible{};
    const Control& m_soundsOn;
    const Control& m_scroll;
    EventNames m_names;
};

} // namespace dravnik::core

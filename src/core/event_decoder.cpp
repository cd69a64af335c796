#include "core/event_decoder.h"

#include "core/cp1251.h"
#include "core/decoder_controls.h"
#include "core/event_look.h"

#include <string>

namespace dravnik::core {
namespace {

// The sounds of each category; colours and texts come from lookOfEvent.
struct CategorySounds {
    Sound beforeColour; // for an event; Beep/AlarmWave/FaultWave
    bool hasBeforeColour;
    bool stopBeepAfterPrefix; // for an event
    bool beepOnRestore;       // after the prefix
};

constexpr CategorySounds kSounds[6] = {
    {Sound::AlarmWave, true, false, false}, {Sound::Beep, false, true, true},  {Sound::FaultWave, true, false, false},
    {Sound::Beep, true, true, false},       {Sound::Beep, true, true, false}, {Sound::Beep, false, false, false},
};

constexpr unsigned kCentredColumns[] = {0, 1, 2, 4, 5};

} // namespace

EventDecoder::EventDecoder(EventTable& table, ObjectFile& objects, const Journal& journal, const Clock& clock,
                           SoundPlayer& sounds, StatusBar& status, const ControlSet& controls)
    : m_table(table), m_objects(objects), m_journal(journal), m_clock(clock), m_sounds(sounds), m_status(status),
      m_soundsOn(controls.at("CB_Sounds")), m_scroll(controls.at("CB_Scroll"))
{
    for (std::size_t i = 0; i < m_visible.size(); ++i) {
        m_visible[i] = &controls.at(kCategoryControls[i]);
    }
}

void EventDecoder::AddEvent(PortTag tag, std::string_view line, const std::vector<std::string>& links)
{
    show(tag, line, [this, line, &links] { return contextOf(line, m_clock.now(), links); });
}

void EventDecoder::AddEventAt(PortTag tag, std::string_view line, const LocalDateTime& when)
{
    show(tag, line, [this, line, &when] { return contextOf(line, when, {}); });
}

EventContext EventDecoder::contextOf(std::string_view line, const LocalDateTime& when,
                                     std::vector<std::string> links) const
{
    return EventContext{when, cp1251ToUtf8(m_objects.FindObjectAddress(account(line))), m_journal.JournalLineCount(),
                        {}, std::move(links)};
}

int EventDecoder::ShowEvent(PortTag tag, std::string_view line, const EventContext& context)
{
    return show(tag, line, [&context] { return context; });
}

int EventDecoder::ShowRestored(PortTag tag, std::string_view line, const LocalDateTime& since, std::string port)
{
    return show(tag, line, [this, line, &since, &port] {
        return EventContext{since, cp1251ToUtf8(m_objects.FindObjectAddress(account(line))),
                            m_journal.JournalLineCount(), std::move(port), {}, true};
    });
}

bool EventDecoder::shows(int category) const
{
    return category >= 1 && category <= static_cast<int>(m_visible.size()) &&
           m_visible[static_cast<std::size_t>(category - 1)]->checked;
}

bool EventDecoder::showsEvent(PortTag tag, const EventLook& look) const
{
    return shows(look.category) || isScheduleLine(tag);
}

int EventDecoder::show(PortTag tag, std::string_view line, const std::function<EventContext()>& context)
{
    const EventLook look = lookOfEvent(eventKey(line));
    int shownRow = 0;

    if (showsEvent(tag, look)) {
        const CategorySounds& sounds = kSounds[look.category - 1];
        const int target = m_table.rowCount() - 1;
        const EventContext shown = context();
        const LocalDateTime& now = shown.when;
        auto play = [this, quiet = shown.restored](Sound sound) {
            if (m_soundsOn.checked && !quiet) {
                m_sounds.play(sound);
            }
        };

        for (int column = 0; column < kColumnCount; ++column) {
            m_table.setCell(target, column, {});
        }
        m_table.setCell(target, 0, formatDate(now) + ' ' + formatTime(now));
        m_table.setCell(target, 1, shown.port.empty() ? std::string(tagText(tag)) : shown.port);
        m_table.setCell(target, 2, cp1251ToUtf8(account(line)));
        m_table.setCell(target, 4, cp1251ToUtf8(group(line)));
        m_table.setCell(target, 5, cp1251ToUtf8(zone(line)));
        m_table.setCell(target, 6, shown.address);
        m_table.setLinks(target, shown.links);

        if (!look.restore && sounds.hasBeforeColour) {
            play(sounds.beforeColour);
        }
        m_table.setRowColour(target, look.colour);
        m_table.setCell(target, 3, look.prefix);
        if (look.restore ? sounds.beepOnRestore : sounds.stopBeepAfterPrefix) {
            play(look.restore ? Sound::Beep : Sound::StopBeep);
        }
        const std::string name = !shown.name.empty() || !m_names
                                     ? shown.name
                                     : m_names(cp1251ToUtf8(account(line)), look.key, cp1251ToUtf8(zone(line)));
        m_table.setCell(target, 3, name.empty() ? look.text() : look.text() + " — " + name);
        for (const unsigned column : kCentredColumns) {
            m_table.setCentred(target, static_cast<int>(column), true);
        }

        m_status.setPanel(0, "Показано подій: " + std::to_string(target) + ", за добу: " +
                                 std::to_string(shown.dayCount) + " (" + formatDate(now) + ' ' +
                                 formatTime(now) + ")");
        rowFilled(target);
        eventShown({target, tag, line, look.category, look.restore, now, shown.restored});
        m_table.appendRow();
        shownRow = target;
    }

    if (m_table.rowCount() > kMaxRowCount) {
        m_table.deleteRow(1);
        shownRow = shownRow > 1 ? shownRow - 1 : 0;
    }
    if (m_scroll.checked) {
        m_table.setCurrentRow(m_table.rowCount() - 1);
    }
    return shownRow;
}

} // namespace dravnik::core

#include "core/event_decoder.h"

#include "core/cp1251.h"
#include "core/decoder_controls.h"
#include "core/event_codes.h"

#include <string>

namespace dravnik::core {
namespace {

struct CategoryLook {
    RowColour eventColour;
    RowColour restoreColour;
    Sound soundBeforeColour; // for an event; Beep/AlarmWave/FaultWave
    bool hasSoundBeforeColour;
    bool stopBeepAfterPrefix; // for an event
    bool beepOnRestore;       // after the prefix
};

constexpr CategoryLook kLooks[6] = {
    {RowColour::Red, RowColour::None, Sound::AlarmWave, true, false, false},
    {RowColour::MoneyGreen, RowColour::None, Sound::Beep, false, true, true},
    {RowColour::Yellow, RowColour::None, Sound::FaultWave, true, false, false},
    {RowColour::Aqua, RowColour::Highlight, Sound::Beep, true, true, false},
    {RowColour::Lime, RowColour::None, Sound::Beep, true, true, false},
    {RowColour::Cream, RowColour::None, Sound::Beep, false, false, false},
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

void EventDecoder::AddEvent(PortTag tag, std::string_view line)
{
    const char digit = categoryDigit(line);
    const int category = digit >= '1' && digit <= '6' ? digit - '0' : 0;

    if (category != 0 && m_visible[static_cast<std::size_t>(category - 1)]->checked) {
        const CategoryLook& look = kLooks[category - 1];
        const int target = m_table.rowCount() - 1;
        const LocalDateTime now = m_clock.now();
        auto play = [this](Sound sound) {
            if (m_soundsOn.checked) {
                m_sounds.play(sound);
            }
        };

        for (int column = 0; column < kColumnCount; ++column) {
            m_table.setCell(target, column, {});
        }
        m_table.setCell(target, 0, formatDate(now) + ' ' + formatTime(now));
        m_table.setCell(target, 1, std::string(tagText(tag)));
        m_table.setCell(target, 2, cp1251ToUtf8(account(line)));
        m_table.setCell(target, 4, cp1251ToUtf8(group(line)));
        m_table.setCell(target, 5, cp1251ToUtf8(zone(line)));
        m_table.setCell(target, 6, cp1251ToUtf8(m_objects.FindObjectAddress(account(line))));

        const std::string shownKey = shownEventKey(line);
        const std::string key = cp1251ToUtf8(shownKey);
        if (isRestore(line)) {
            m_table.setRowColour(target, look.restoreColour);
            m_table.setCell(target, 3, key + ": Відновлення-");
            if (look.beepOnRestore) {
                play(Sound::Beep);
            }
        } else {
            if (look.hasSoundBeforeColour) {
                play(look.soundBeforeColour);
            }
            m_table.setRowColour(target, look.eventColour);
            m_table.setCell(target, 3, key + ": ");
            if (look.stopBeepAfterPrefix) {
                play(Sound::StopBeep);
            }
        }
        m_table.setCell(target, 3, m_table.cell(target, 3) + std::string(DescribeEvent(shownKey)));
        for (const unsigned column : kCentredColumns) {
            m_table.setCentred(target, static_cast<int>(column), true);
        }

        m_status.setPanel(0, "Показано подій: " + std::to_string(target) + ", за добу: " +
                                 std::to_string(m_journal.JournalLineCount()) + " (" + formatDate(now) + ' ' +
                                 formatTime(now) + ")");
        rowFilled(target);
        eventShown({target, tag, line, category, isRestore(line), now});
        m_table.appendRow();
    }

    if (m_table.rowCount() > kMaxRowCount) {
        m_table.deleteRow(1);
    }
    if (m_scroll.checked) {
        m_table.setCurrentRow(m_table.rowCount() - 1);
    }
}

} // namespace dravnik::core

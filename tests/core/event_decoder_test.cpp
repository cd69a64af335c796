#include "core/decoder_controls.h"
#include "core/event_decoder.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dravnik::core;
using dravnik::testing::FakeClock;
using dravnik::testing::TempDir;

namespace {

// Records each sound with the row's colour and event text at that moment,
// which shows whether it came before or after colouring and the prefix.
struct Heard {
    Sound sound;
    RowColour colour;
    std::string eventText;
    friend bool operator==(const Heard&, const Heard&) = default;
};

class ObservingSounds final : public SoundPlayer {
public:
    explicit ObservingSounds(const EventTable& table) : m_table(table) {}
    std::vector<Heard> heard;
    void play(Sound sound) override
    {
        const int row = m_table.rowCount() - 1;
        heard.push_back({sound, m_table.colour(row), m_table.cell(row, 3)});
    }

private:
    const EventTable& m_table;
};

class DecoderTest : public ::testing::Test {
protected:
    static ControlSet decoderControls()
    {
        ControlSet set;
        defineDecoderControls(set);
        return set;
    }

    DecoderTest()
    {
        dir.write("events.txt", "");
        journal.load();
    }

    void report(PortTag tag, const std::string& line)
    {
        journal.JournalAppend(journalPrefix(tag), line);
        decoder.AddEvent(tag, line);
    }
    void set(const char* name, bool checked) { controls.setChecked(controls.at(name), checked); }

    TempDir dir;
    FakeClock clock;
    ControlSet controls = decoderControls();
    EventTable table;
    Journal journal{dir / "events.txt", clock};
    ObjectFile objects{dir / "Objects.txt"};
    ObservingSounds sounds{table};
    StatusBar status;
    EventDecoder decoder{table, objects, journal, clock, sounds, status, controls};
};

} // namespace

TEST_F(DecoderTest, AlarmFillsEveryCellColoursRedAndPlaysTheAlarmWave)
{
    dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n");
    objects.refresh();
    std::vector<int> filled;
    decoder.rowFilled.connect([&](int row) { filled.push_back(row); });

    report(PortTag::Tcp, "5010 185555E13001003\x14");

    const TableRow& row = table.row(1);
    EXPECT_EQ(row.cells, (std::array<std::string, 7>{"09.12.25 18:30:05", "TCP", "5555", "E130: Тривога в зоні", "01",
                                                     "003", "вул. Садова 12"}));
    EXPECT_EQ(row.colour, RowColour::Red);
    for (int column : {0, 1, 2, 4, 5}) {
        EXPECT_TRUE(table.centred(1, column)) << column;
    }
    EXPECT_FALSE(table.centred(1, 3));
    EXPECT_FALSE(table.centred(1, 6));
    EXPECT_EQ(sounds.heard, (std::vector<Heard>{{Sound::AlarmWave, RowColour::None, ""}}));
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.currentRow(), 2);
    EXPECT_EQ(filled, std::vector<int>{1});
    EXPECT_EQ(status.panel(0), "Показано подій: 1, за добу: 1 (09.12.25 18:30:05)");
}

TEST_F(DecoderTest, ColoursSoundsAndTextsPerCategoryAndQualifier)
{
    struct Case {
        const char* line;
        RowColour colour;
        std::string text;
        std::vector<Heard> heard;
    };
    const Case cases[] = {
        {"5010 180001E20101001$", RowColour::MoneyGreen, "E201: Низький тиск води",
         {{Sound::StopBeep, RowColour::MoneyGreen, "E201: "}}},
        {"5010 180001R20101001$", RowColour::None, "R201: Відновлення-Низький тиск води",
         {{Sound::Beep, RowColour::None, "R201: Відновлення-"}}},
        {"5010 180001E30101001$", RowColour::Yellow, "E301: Відсутність основного живлення",
         {{Sound::FaultWave, RowColour::None, ""}}},
        {"5010 180001R30101001$", RowColour::None, "R301: Відновлення-Відсутність основного живлення", {}},
        {"5010 180001E40101001$", RowColour::Aqua, "E401: Знімання користувачем",
         {{Sound::Beep, RowColour::None, ""}, {Sound::StopBeep, RowColour::Aqua, "E401: "}}},
        {"5010 180001R40101001$", RowColour::Highlight, "R401: Відновлення-Постановка користувачем", {}},
        {"5010 180001E57001001$", RowColour::Lime, "E570: Зона вимкнена",
         {{Sound::Beep, RowColour::None, ""}, {Sound::StopBeep, RowColour::Lime, "E570: "}}},
        {"5010 180001R57001001$", RowColour::None, "R570: Відновлення-Зона вимкнена", {}},
        {"5010 180001R13001001$", RowColour::None, "R130: Відновлення-Норма після Тривоги в зоні", {}},
        {"5010 180001P13001001$", RowColour::Red, "P130: Якась Тривога", {{Sound::AlarmWave, RowColour::None, ""}}},
        {"5010 180001r13001001$", RowColour::Red, "r130: Якась Тривога", {{Sound::AlarmWave, RowColour::None, ""}}},
        // Contact ID qualifier digits where the letter stands.
        {"5001 185555113001003$", RowColour::Red, "E130: Тривога в зоні", {{Sound::AlarmWave, RowColour::None, ""}}},
        {"5001 185555313001003$", RowColour::None, "R130: Відновлення-Норма після Тривоги в зоні", {}},
        {"5001 185555613001003$", RowColour::Red, "P130: Якась Тривога", {{Sound::AlarmWave, RowColour::None, ""}}},
        {"5001 185555340101003$", RowColour::Highlight, "R401: Відновлення-Постановка користувачем", {}},
        {"5001 185555213001003$", RowColour::Red, "2130: Якась Тривога", {{Sound::AlarmWave, RowColour::None, ""}}},
    };
    set("CB_TEST_MISC", true);
    for (const Case& c : cases) {
        sounds.heard.clear();
        decoder.AddEvent(PortTag::Tcp, c.line);
        const int row = table.rowCount() - 2;
        EXPECT_EQ(table.colour(row), c.colour) << c.line;
        EXPECT_EQ(table.cell(row, 3), c.text) << c.line;
        EXPECT_EQ(sounds.heard, c.heard) << c.line;
    }
}

TEST_F(DecoderTest, TestEventsShowOnlyWhenTheirCategoryIsVisibleAndMakeNoSound)
{
    report(PortTag::Tcp, "5010 185555E60201003\x14");
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(status.panel(0), "");
    EXPECT_EQ(journal.JournalLineCount(), 1);

    set("CB_TEST_MISC", true);
    report(PortTag::Tcp, "5010 185555E60201003\x14");
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.colour(1), RowColour::Cream);
    EXPECT_EQ(table.cell(1, 3), "E602: Періодичний тест");
    EXPECT_TRUE(sounds.heard.empty());
    EXPECT_EQ(status.panel(0), "Показано подій: 1, за добу: 2 (09.12.25 18:30:05)");
}

TEST_F(DecoderTest, CategoriesOutsideOneToSixAddNothing)
{
    for (const char* line : {"5010 185555E70001003$", "5010 185555EA0001003$"}) {
        decoder.AddEvent(PortTag::Tcp, line);
    }
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(status.panel(0), "");
    EXPECT_TRUE(sounds.heard.empty());
}

TEST_F(DecoderTest, SoundsOffSilencesEverythingButKeepsColoursAndTexts)
{
    set("CB_Sounds", false);
    for (const char* line : {"5010 180001E13001001$", "5010 180001E20101001$", "5010 180001R20101001$",
                             "5010 180001E30101001$", "5010 180001E40101001$", "5010 180001E57001001$"}) {
        decoder.AddEvent(PortTag::Com, line);
    }
    EXPECT_TRUE(sounds.heard.empty());
    EXPECT_EQ(table.colour(1), RowColour::Red);
    EXPECT_EQ(table.cell(1, 1), "COM");
}

TEST_F(DecoderTest, AFullTableKeeps1998ReportsAndShows1999)
{
    std::vector<int> deleted;
    table.rowRemoved.connect([&](int row) { deleted.push_back(row); });
    for (int i = 0; i < 1998; ++i) {
        decoder.AddEvent(PortTag::Tcp, "5010 180001E13001001$");
    }
    EXPECT_EQ(table.rowCount(), 2000);
    EXPECT_TRUE(deleted.empty());
    table.setCell(1, 2, "oldest");

    decoder.AddEvent(PortTag::Tcp, "5010 180002E13001001$");
    EXPECT_EQ(table.rowCount(), 2000);
    EXPECT_EQ(deleted, std::vector<int>{1});
    EXPECT_NE(table.cell(1, 2), "oldest");
    EXPECT_EQ(table.cell(1998, 2), "0002");
    EXPECT_EQ(status.panel(0).rfind("Показано подій: 1999,", 0), 0U) << status.panel(0);
}

TEST_F(DecoderTest, AnOverfullTableShrinksByOneRowEvenForAHiddenEvent)
{
    table.setRowCount(2005);
    decoder.AddEvent(PortTag::Tcp, "5010 180001E60201001$");
    EXPECT_EQ(table.rowCount(), 2004);
}

TEST_F(DecoderTest, AutoScrollFollowsTheEmptyLastRowOnlyWhenOn)
{
    set("CB_Scroll", false);
    table.setCurrentRow(0);
    decoder.AddEvent(PortTag::Tcp, "5010 180001E13001001$");
    EXPECT_EQ(table.currentRow(), 0);
    set("CB_Scroll", true);
    decoder.AddEvent(PortTag::Tcp, "5010 180001E13001001$");
    EXPECT_EQ(table.currentRow(), 3);
}

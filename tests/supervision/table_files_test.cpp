#include "core/durable_file.h"
#include "supervision/table_file_layout.h"
#include "supervision/table_files.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik::core;
using namespace dravnik::supervision;
using dravnik::testing::FakeDialogs;
using dravnik::testing::TempDir;

namespace {

using Row = std::array<std::string, kColumnCount>;

const Row kAlarm = {"09.12.25 18:30:05", "TCP", "5555", "E130: Тривога", "01", "003", "вул. Садова 12"};
const Row kBlanks = {" 09.12.25 18:31:00", "COM", "1234", "R401: Зняття  ", "02", "007", "  "};
const Row kTest = {"09.12.25 18:32:10", "TST", "0B1F", "E350: Зв'язок", "00", "000", ""};

class TableFilesTest : public ::testing::Test {
protected:
    static ControlSet deskControls()
    {
        ControlSet set;
        TableFiles::defineControls(set);
        set.add({.name = "AboutMemo"});
        return set;
    }

    // Rows 1.. hold the events; the last row stays empty, as in the desk.
    void show(const std::vector<Row>& rows, std::vector<std::string> notes = {})
    {
        table.clearRowsFrom(1);
        table.setRowCount(static_cast<int>(rows.size()) + 2);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < kColumnCount; ++c) {
                table.setCell(static_cast<int>(r) + 1, c, rows[r][static_cast<std::size_t>(c)]);
            }
            table.setRowColour(static_cast<int>(r) + 1, RowColour::Red);
        }
        controls.setItems(controls.at("AboutMemo"), std::move(notes));
    }

    void saveAs(const std::string& name)
    {
        dialogs.fileAnswers.push_back((dir / name).string());
        files.BT_SaveClick();
    }

    void open(const std::string& name)
    {
        dialogs.fileAnswers.push_back((dir / name).string());
        files.BT_OpenClick();
    }

    std::vector<Row> shownRows() const
    {
        std::vector<Row> rows;
        for (int r = 1; r < table.rowCount(); ++r) {
            rows.push_back(table.row(r).cells);
        }
        return rows;
    }

    const std::vector<std::string>& notes() const { return controls.at("AboutMemo").items; }

    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : dialogs.messages) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    TempDir dir;
    ControlSet controls = deskControls();
    EventTable table;
    StatusBar status;
    FakeDialogs dialogs;
    TableFiles files{table, controls, status, dialogs, dir.path(), dir / "program"};
};

} // namespace

TEST_F(TableFilesTest, SaveWritesTheProfileLayoutByteForByte)
{
    show({kAlarm}, {"Нотатка"});

    saveAs("table.dvk");

    const std::string expected = "[SG]\r\n"
                                 "RowCount=3\r\n"
                                 "Text 0,1=09.12.25 18:30:05\r\nText 0,2=\r\nText 0,3=\r\n"
                                 "Text 1,1=TCP\r\nText 1,2=\r\nText 1,3=\r\n"
                                 "Text 2,1=5555\r\nText 2,2=\r\nText 2,3=\r\n"
                                 "Text 3,1=E130: \xD2\xF0\xE8\xE2\xEE\xE3\xE0\r\nText 3,2=\r\nText 3,3=\r\n"
                                 "Text 4,1=01\r\nText 4,2=\r\nText 4,3=\r\n"
                                 "Text 5,1=003\r\nText 5,2=\r\nText 5,3=\r\n"
                                 "Text 6,1=\xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\nText 6,2=\r\nText 6,3=\r\n"
                                 "[About]\r\n"
                                 "Lines Count=1\r\n"
                                 "About0=\xCD\xEE\xF2\xE0\xF2\xEA\xE0\r\n";
    EXPECT_EQ(dir.read("table.dvk"), expected);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Збережено"});
    ASSERT_EQ(dialogs.fileDialogs.size(), 1U);
    const FileDialogOptions& options = dialogs.fileDialogs[0];
    EXPECT_EQ(options.title, "Збереження");
    EXPECT_EQ(options.initialFolder, dir.path().string());
    EXPECT_EQ(options.filter, "Dravnik Table.dvk|*.dvk");
    EXPECT_EQ(options.defaultExtension, "dvk");
    EXPECT_TRUE(options.confirmOverwrite);
}

TEST_F(TableFilesTest, ThreeEventsRoundTripWithBlanksAndNotes)
{
    show({kAlarm, kBlanks, kTest}, {"Черговий: Іван", "", "  відступ "});
    saveAs("three.dvk");
    const std::string saved = dir.read("three.dvk");
    EXPECT_NE(saved.find("RowCount=5\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Text 0,4=\r\nText 0,5=\r\nText 1,1="), std::string::npos);
    EXPECT_NE(saved.find("Text 6,5=\r\n[About]"), std::string::npos);

    show({kTest, kTest, kTest, kTest, kTest, kTest}, {"old"});
    open("three.dvk");

    EXPECT_EQ(shownRows(), (std::vector<Row>{kAlarm, kBlanks, kTest, Row{}}));
    EXPECT_EQ(notes(), (std::vector<std::string>{"Черговий: Іван", "", "  відступ "}));
    for (int r = 1; r < table.rowCount(); ++r) {
        EXPECT_EQ(table.colour(r), RowColour::None);
        for (int c = 0; c < kColumnCount; ++c) {
            EXPECT_EQ(table.centred(r, c), c != 3 && c != 6) << r << "," << c;
        }
    }
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Збережено", "Відкрито"}));
    const FileDialogOptions& options = dialogs.fileDialogs.back();
    EXPECT_EQ(options.title, "Відкривання");
    EXPECT_EQ(options.initialFolder, (dir / "program").string());
    EXPECT_EQ(options.filter, "Dravnik Table.dvk|*.dvk");
}

TEST_F(TableFilesTest, EmptyTableSavesTwoEmptyRowsAndOpensEmpty)
{
    saveAs("empty.dvk");
    const std::string start = "[SG]\r\nRowCount=2\r\nText 0,1=\r\nText 0,2=\r\nText 1,1=";
    EXPECT_EQ(dir.read("empty.dvk").substr(0, start.size()), start);
    EXPECT_NE(dir.read("empty.dvk").find("[About]\r\nLines Count=0\r\n"), std::string::npos);

    show({kAlarm}, {"note"});
    open("empty.dvk");

    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(shownRows(), std::vector<Row>{Row{}});
    EXPECT_TRUE(notes().empty());
}

TEST_F(TableFilesTest, ShorterTableSavedOverALongerOneOpensShort)
{
    show({kAlarm, kBlanks, kTest}, {"a", "b", "c"});
    saveAs("table.dvk");
    show({kTest}, {"z"});
    saveAs("table.dvk");

    const std::string saved = dir.read("table.dvk");
    EXPECT_NE(saved.find("RowCount=3\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Text 0,5="), std::string::npos); // left from the longer table
    EXPECT_NE(saved.find("About2=c"), std::string::npos);

    open("table.dvk");
    EXPECT_EQ(shownRows(), (std::vector<Row>{kTest, Row{}}));
    EXPECT_EQ(notes(), std::vector<std::string>{"z"});
}

TEST_F(TableFilesTest, HandMadeFilesOpenWithinBoundsAndForeignFilesAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        int rowCount;
        std::string firstCell;
        std::size_t notesCount;
    };
    const Case cases[] = {
        {"empty file", "", false, 0, "", 0},
        {"not a table file", std::string("\x7F" "ELF\0\xFF\x01[\r\n=\r\n\xC0\xC1", 12), false, 0, "", 0},
        {"another program's settings", "[General]\r\nRowCount=5\r\n", false, 0, "", 0},
        {"negative rows", "[SG]\r\nRowCount=-5\r\nText 0,1=x\r\n", true, 2, "x", 0},
        {"huge rows", "[SG]\r\nRowCount=99999999\r\nText 0,1=x\r\n", true, 2000, "x", 0},
        {"rows beyond 32 bits", "[SG]\r\nRowCount=99999999999\r\n", true, 2, "", 0},
        {"rows not a number", "[SG]\r\nRowCount=abc\r\nText 0,1=x\r\n", true, 2, "x", 0},
        {"keys missing", "[SG]\r\n[About]\r\n", true, 2, "", 0},
        {"names in another case", "[sg]\r\nrowcount=4\r\ntext 0,1=x\r\n[ABOUT]\r\nlines count=1\r\n", true, 4, "x", 1},
        {"notes alone, huge count", "[About]\r\nLines Count=999999999\r\nAbout1=b\r\n", true, 2, "", kMaxNotesLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("hand.dvk", c.bytes);
        show({kAlarm, kAlarm}, {"old"});
        dialogs.messages.clear();

        open("hand.dvk");

        if (!c.opens) {
            // The operator's table and notes stay, and he is told why.
            EXPECT_EQ(shownRows(), (std::vector<Row>{kAlarm, kAlarm, Row{}}));
            EXPECT_EQ(notes(), std::vector<std::string>{"old"});
            ASSERT_EQ(dialogs.messages.size(), 1U);
            EXPECT_NE(dialogs.messages[0].text.find("не є таблицею подій"), std::string::npos);
            continue;
        }
        EXPECT_EQ(table.rowCount(), c.rowCount);
        EXPECT_EQ(table.cell(1, 0), c.firstCell);
        EXPECT_EQ(table.cell(1, 1), "");
        EXPECT_EQ(notes().size(), c.notesCount);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"Відкрито"});
    }
    EXPECT_EQ(notes()[1], "b");
}

TEST_F(TableFilesTest, CancelledDialogsChangeNothing)
{
    show({kAlarm}, {"note"});
    files.BT_SaveClick();
    files.BT_OpenClick();

    EXPECT_EQ(dialogs.fileDialogs.size(), 2U);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(shownRows(), (std::vector<Row>{kAlarm, Row{}}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST_F(TableFilesTest, FilesThatCannotBeUsedReachTheCallerAndLeaveTheTable)
{
    show({kAlarm}, {"note"});
    std::filesystem::create_directory(dir / "folder.dvk");

    EXPECT_THROW(saveAs("missing/table.dvk"), FileError);
    EXPECT_THROW(open("folder.dvk"), FileError);
    EXPECT_THROW(open("missing.dvk"), FileError);

    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(shownRows(), (std::vector<Row>{kAlarm, Row{}}));
    EXPECT_EQ(notes(), std::vector<std::string>{"note"});
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(TableFilesTest, SaveOverAFileNeverLeavesItHalfWritten)
{
    show({kAlarm}, {"note"});
    saveAs("table.dvk");
    const std::string before = dir.read("table.dvk");
    std::filesystem::create_directory(dir / "table.dvk.tmp"); // where the new content would go

    EXPECT_THROW(saveAs("table.dvk"), FileError);
    EXPECT_EQ(dir.read("table.dvk"), before);
}

TEST_F(TableFilesTest, ClearAnsweredNoKeepsEverything)
{
    show({kAlarm}, {"note"});
    dialogs.answers.push_back(false);

    files.BT_ClearClick();

    EXPECT_EQ(dialogs.confirmations, std::vector<std::string>{"Хочете очистити таблицю подій?"});
    EXPECT_TRUE(dialogs.fileDialogs.empty());
    EXPECT_EQ(shownRows(), (std::vector<Row>{kAlarm, Row{}}));
    EXPECT_EQ(status.panel(0), "");
}

TEST_F(TableFilesTest, ClearOffersTheSaveAndClearsEvenWhenItIsCancelled)
{
    show({kAlarm, kTest}, {"note"});

    files.BT_ClearClick();

    EXPECT_EQ(dialogs.fileDialogs.size(), 1U);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(shownRows(), std::vector<Row>{Row{}});
    EXPECT_EQ(table.colour(1), RowColour::None);
    EXPECT_EQ(notes(), std::vector<std::string>{"note"});
    EXPECT_EQ(status.panel(0), "Очищено таблицю (події є в архіві)!");
}

TEST_F(TableFilesTest, ClearStopsWhenTheSaveFails)
{
    show({kAlarm}, {"note"});
    dialogs.fileAnswers.push_back((dir / "missing" / "table.dvk").string());

    EXPECT_THROW(files.BT_ClearClick(), FileError);
    EXPECT_EQ(shownRows(), (std::vector<Row>{kAlarm, Row{}}));
    EXPECT_EQ(status.panel(0), "");
}

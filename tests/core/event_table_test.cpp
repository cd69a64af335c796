#include "core/event_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dravnik::core;

TEST(EventTable, StartsWithHeaderAndOneEmptyRow)
{
    EventTable table;
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(1, 0), "");
    EXPECT_EQ(table.colour(1), RowColour::None);
}

TEST(EventTable, StructuralChangesComeInBeforeAfterPairs)
{
    EventTable table;
    std::vector<std::string> log;
    table.aboutToInsertRows.connect([&](int a, int b) { log.push_back("before-insert " + std::to_string(a) + "-" + std::to_string(b)); });
    table.rowsInserted.connect([&](int a, int) { log.push_back("insert " + std::to_string(a)); });
    table.aboutToRemoveRow.connect([&](int r) { log.push_back("before-remove " + std::to_string(r)); });
    table.rowRemoved.connect([&](int r) { log.push_back("remove " + std::to_string(r)); });
    table.aboutToReset.connect([&] { log.push_back("before-reset"); });
    table.reset.connect([&] { log.push_back("reset"); });

    table.appendRow();
    table.deleteRow(1);
    table.setRowCount(5);
    table.setRowCount(5); // no change, no signal
    EXPECT_EQ(log, (std::vector<std::string>{"before-insert 2-2", "insert 2", "before-remove 1", "remove 1",
                                             "before-reset", "reset"}));
}

TEST(EventTable, DeletingRowOneShiftsTheRestUpAndNeverTheHeader)
{
    EventTable table;
    table.setRowCount(4);
    table.setCell(1, 0, "oldest");
    table.setCell(2, 0, "newer");
    table.setRowColour(2, RowColour::Red);
    table.deleteRow(1);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cell(1, 0), "newer");
    EXPECT_EQ(table.colour(1), RowColour::Red);
    table.deleteRow(0);
    EXPECT_EQ(table.rowCount(), 3);
}

TEST(EventTable, ClearingRowsEmptiesTextsColoursAndAlignment)
{
    EventTable table;
    table.setCell(0, 0, "Дата/Час");
    table.setCell(1, 3, "E130: Тривога в зоні");
    table.setRowColour(1, RowColour::Red);
    table.setCentred(1, 2, true);
    table.clearRowsFrom(1);
    EXPECT_EQ(table.cell(0, 0), "Дата/Час");
    EXPECT_EQ(table.cell(1, 3), "");
    EXPECT_EQ(table.colour(1), RowColour::None);
    EXPECT_FALSE(table.centred(1, 2));
}

TEST(EventTable, CellsOutsideTheTableAreErrorsNotCrashes)
{
    EventTable table;
    EXPECT_THROW(table.setCell(2, 0, "x"), std::out_of_range);
    EXPECT_THROW(table.cell(1, 7), std::out_of_range);
    EXPECT_THROW(table.setCentred(1, 9, true), std::out_of_range);
}

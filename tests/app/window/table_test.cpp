#include "app/window/event_table_model.h"
#include "app/window/event_table_view.h"
#include "window_fixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>

using namespace dravnik;
using dravnik::testing::WindowTest;

namespace {

void fillRow(core::EventTable& table, int row, const std::string& account, core::RowColour colour)
{
    table.setCell(row, 0, "09.12.25 18:30:05");
    table.setCell(row, 2, account);
    table.setRowColour(row, colour);
    table.setCentred(row, 2, true);
}

} // namespace

TEST(EventTableModel, FollowsEveryChangeOfTheTable)
{
    core::EventTable table;
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(10, 20, 30));
    app::EventTableModel model(table, palette);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy headerChanged(&model, &QAbstractItemModel::headerDataChanged);

    table.setCell(0, 1, "Порт");
    EXPECT_EQ(headerChanged.count(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Порт"));

    for (int i = 0; i < 3; ++i) {
        fillRow(table, table.rowCount() - 1, std::to_string(1000 + i), core::RowColour::Red);
        table.appendRow();
    }
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), 2);

    table.deleteRow(1); // the oldest row goes, as at the 2000-row limit
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("1001"));

    table.setRowCount(6);
    EXPECT_EQ(model.rowCount(), 5);
    table.clearRowsFrom(1);
    table.setRowCount(2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 2).data().toString(), QString());

    // In-place editing writes the table's cell.
    EXPECT_TRUE(model.setData(model.index(0, 3), QStringLiteral("примітка"), Qt::EditRole));
    EXPECT_EQ(table.cell(1, 3), "примітка");
    EXPECT_TRUE(model.flags(model.index(0, 3)).testFlag(Qt::ItemIsEditable));
}

TEST(EventTableModel, RowColoursAreTheDesksColours)
{
    const QColor highlight(10, 20, 30);
    const struct {
        core::RowColour colour;
        QColor expected;
    } cases[] = {
        {core::RowColour::Red, {255, 0, 0}},         {core::RowColour::MoneyGreen, {192, 220, 192}},
        {core::RowColour::Yellow, {255, 255, 0}},    {core::RowColour::Aqua, {0, 255, 255}},
        {core::RowColour::Highlight, highlight},     {core::RowColour::Lime, {0, 255, 0}},
        {core::RowColour::Cream, {255, 251, 240}},   {core::RowColour::None, QColor()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::EventTableModel::rowColour(c.colour, highlight), c.expected)
            << core::colourName(c.colour);
    }
}

TEST_F(WindowTest, NewRowsScrollIntoViewBesideTheFixedColumn)
{
    start();
    core::EventTable& table = desk->table();
    app::EventTableView& view = window->table();
    for (int i = 0; i < 60; ++i) {
        fillRow(table, table.rowCount() - 1, std::to_string(1000 + i), core::RowColour::Yellow);
        table.appendRow();
    }
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    table.setCurrentRow(table.rowCount() - 1);

    // The empty last row is current (a frame later) and in view, whichever column is current.
    ASSERT_TRUE(dravnik::testing::waitFor([&] { return view.currentIndex().row() == view.model()->rowCount() - 1; }));
    const QRect shown = view.visualRect(view.currentIndex());
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), view.viewport()->height());
    // Sideways scrolling leaves the date column in place, at the same rows.
    EXPECT_GT(view.horizontalScrollBar()->value(), 0);
    const QTableView& fixed = *view.fixedColumn();
    EXPECT_TRUE(fixed.isVisible());
    EXPECT_EQ(fixed.x(), view.frameWidth());
    EXPECT_TRUE(dravnik::testing::waitFor(
        [&] { return fixed.verticalScrollBar()->value() == view.verticalScrollBar()->value(); }));
    EXPECT_EQ(fixed.columnWidth(0), 120);
    view.setColumnWidth(0, 140);
    EXPECT_EQ(fixed.columnWidth(0), 140);
}

TEST(EventTableModel, TheLinksOfARowShowInItsTooltip)
{
    core::EventTable table;
    app::EventTableModel model(table, QPalette());
    EXPECT_FALSE(model.index(0, 3).data(Qt::ToolTipRole).isValid());
    table.setLinks(1, {"https://example.org/a.jpg", "rtsp://example.org/clip"});
    for (const int column : {0, 3, 6}) {
        EXPECT_EQ(model.index(0, column).data(Qt::ToolTipRole).toString(),
                  QString::fromUtf8("Посилання (відкрити: правий клік):\nhttps://example.org/a.jpg\nrtsp://example.org/clip"));
        EXPECT_EQ(model.index(0, column).data(app::EventTableModel::kLinksRole).toStringList(),
                  (QStringList{QStringLiteral("https://example.org/a.jpg"), QStringLiteral("rtsp://example.org/clip")}));
    }
    // A waiting row says so first in its date cell.
    table.setAwaiting(1, 7);
    EXPECT_TRUE(model.index(0, 0).data(Qt::ToolTipRole).toString().startsWith(QString::fromUtf8("Чекає підтвердження")));
    table.clearRowsFrom(1);
    EXPECT_TRUE(model.index(0, 3).data(app::EventTableModel::kLinksRole).toStringList().isEmpty());
}

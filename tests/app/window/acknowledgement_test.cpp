#include "app/window/event_table_model.h"
#include "app/window/event_table_view.h"
#include "window_fixture.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace dravnik;
using dravnik::testing::WindowTest;

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

class AcknowledgementWindowTest : public WindowTest {
protected:
    // A red alarm row as the decoder fills it, waiting.
    void showAlarm()
    {
        core::EventTable& table = desk->table();
        const int row = table.rowCount() - 1;
        table.setCell(row, 0, "09.12.25 18:30:05");
        table.setCell(row, 3, "E130: Тривога в зоні");
        table.setRowColour(row, core::RowColour::Red);
        desk->alarms().eventShown({row, core::PortTag::Tcp, "5010 185555E13001003\x14", 1, false, clock.time});
        table.appendRow();
    }

    QPoint centreOf(const QTableView& view, int row, int column)
    {
        return view.visualRect(view.model()->index(row, column)).center();
    }

    // Whether a cell's in-place editor is open in the table.
    bool editing()
    {
        const auto editors = window->table().viewport()->findChildren<QLineEdit*>();
        return std::any_of(editors.begin(), editors.end(), [](const QLineEdit* e) { return e->isVisible(); });
    }
};

} // namespace

TEST(EventTableModel, RowColoursLeaveTheDateColumnAndWaitingRowsAreMarked)
{
    core::EventTable table;
    app::EventTableModel model(table, QPalette());
    table.setRowColour(1, core::RowColour::Yellow);
    for (int column = 1; column < core::kColumnCount; ++column) {
        EXPECT_EQ(model.index(0, column).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
    }
    EXPECT_FALSE(model.index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.index(0, 3).data(app::EventTableModel::kAwaitingRole).toBool());

    table.setAwaiting(1, 7);
    EXPECT_TRUE(model.index(0, 3).data(app::EventTableModel::kAwaitingRole).toBool());
    EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(model.index(0, 3).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(AcknowledgementWindowTest, DoubleClickEnterAndTheButtonAcknowledgeAndTheStatusBarCounts)
{
    start();
    for (int i = 0; i < 4; ++i) {
        showAlarm();
    }
    const QLabel& count = widget<QLabel>("StatusBar1.Panel4");
    // The bar shows the newest count a frame later.
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return count.text() == text("Чекають підтвердження: 4"); }));
    EXPECT_TRUE(count.isVisible());
    EXPECT_TRUE(count.styleSheet().contains(QStringLiteral("background")));
    QPushButton& all = widget<QPushButton>("BT_AckAll");
    EXPECT_EQ(all.text(), text("Підтвердити все"));
    EXPECT_TRUE(all.isEnabled());

    app::EventTableView& view = window->table();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centreOf(view, 0, 3));
    EXPECT_EQ(desk->table().awaiting(1), 0U);
    EXPECT_FALSE(editing()); // acknowledged, not edited

    QTableView& dateColumn = *view.fixedColumn();
    QTest::mouseDClick(dateColumn.viewport(), Qt::LeftButton, {}, centreOf(dateColumn, 1, 0));
    EXPECT_EQ(desk->table().awaiting(2), 0U);

    view.setFocus();
    view.setCurrentIndex(view.model()->index(2, 4));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(desk->table().awaiting(3), 0U);
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return count.text() == text("Чекають підтвердження: 1"); }));

    QTest::mouseClick(&all, Qt::LeftButton);
    EXPECT_EQ(desk->alarms().awaitingCount(), 0);
    EXPECT_FALSE(all.isEnabled());
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return !count.isVisible(); }));
    EXPECT_EQ(dir.read("Acks.txt").size(), 4 * (17 + 1 + 42 + 2 + 2));

    // A row that waits for nothing is edited by a double-click, as always.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(view, 0, 3));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centreOf(view, 0, 3));
    EXPECT_TRUE(editing());
}

TEST_F(AcknowledgementWindowTest, CtrlEnterAcknowledgesAllFromAnyControlAndTypesNothing)
{
    start();
    showAlarm();
    showAlarm();
    auto& notes = widget<QPlainTextEdit>("AboutMemo");
    notes.setFocus();
    const QString before = notes.toPlainText();
    QTest::keyClick(&notes, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(desk->alarms().awaitingCount(), 0);
    EXPECT_EQ(notes.toPlainText(), before);
}

TEST_F(AcknowledgementWindowTest, ANewAlarmBringsTheWindowToTheOperatorUnlessTheBoxIsClear)
{
    for (const bool raise : {true, false}) {
        SCOPED_TRACE(raise);
        start();
        desk->setChecked("CB_RaiseOnAlarm", raise);
        window->showMinimized();
        ASSERT_TRUE(dravnik::testing::waitFor([this] { return window->isMinimized(); }));

        showAlarm();
        showAlarm(); // a storm raises it once
        if (raise) {
            EXPECT_TRUE(dravnik::testing::waitFor([this] { return !window->isMinimized() && window->isActiveWindow(); }));
        } else {
            QTest::qWait(50);
            EXPECT_TRUE(window->isMinimized());
        }
        window.reset();
        desk.reset();
    }
}

// What the operator reads must be whole: no label, box or button narrower
// than its text, no row of the settings panel beyond its edge, at the
// designed size and on wide screens, with the command group shown.
#include "window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace dravnik;
using dravnik::testing::WindowTest;

namespace {

// The widest line of a text, as a button or label draws it.
int textWidth(const QWidget& widget, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, widget.fontMetrics().horizontalAdvance(line));
    }
    return widest;
}

// Why a widget cuts its text, or empty when it shows it whole.
std::string cut(const QWidget& widget)
{
    int needed = 0;
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        needed = textWidth(widget, button->text()) + 6;
    } else if (qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
               qobject_cast<const QGroupBox*>(&widget) != nullptr) {
        needed = widget.minimumSizeHint().width();
    } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // The warning panel ends a long text in "…" and holds it whole in its tooltip.
        if (label->objectName() == QStringLiteral("StatusBar1.Panel3") || label->wordWrap()) {
            return {};
        }
        needed = textWidth(widget, label->text()) + 2 * label->frameWidth();
    } else {
        return {};
    }
    if (widget.width() >= needed) {
        return {};
    }
    return widget.objectName().toStdString() + " is " + std::to_string(widget.width()) + " wide for " +
           std::to_string(needed);
}

} // namespace

TEST_F(WindowTest, NoTextIsCutAtTheDesignedSizeNorOnWideScreens)
{
    start();
    desk->key("Ctrl+T"); // the widest bottom bar
    desk->statusBar().setPanel(0, "Показано подій: 1998, за добу: 1234567 (13.12.26 23:59:59)");
    desk->statusBar().setPanel(2, "З`єднань: 12345");
    desk->statusBar().setPanel(4, "Чекають підтвердження: 1998");
    for (const QSize size : {window->size(), QSize(1366, 700), QSize(1920, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        window->resize(size);
        ASSERT_TRUE(dravnik::testing::waitFor([&] { return window->width() >= size.width(); }));
        for (int step = 0; step < 4; ++step) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        EXPECT_LE(window->width(), std::max(size.width(), 1366));
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && !widget->isWindow()) {
                const std::string why = cut(*widget);
                EXPECT_TRUE(why.empty()) << why;
            }
        }
        // Every row of the settings panel lies inside what the panel shows,
        // once the panel has settled to its scroll bar.
        const auto* scroll = widget<QWidget>("sGroupBoxTunes").findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        std::string outside;
        const auto rowsInside = [&] {
            outside.clear();
            for (const QWidget* row : scroll->widget()->findChildren<QWidget*>()) {
                const int right = row->mapTo(scroll->viewport(), QPoint(row->width(), 0)).x();
                if (row->isVisible() && right > scroll->viewport()->width()) {
                    outside = row->objectName().toStdString() + " ends at " + std::to_string(right);
                }
            }
            return outside.empty();
        };
        EXPECT_TRUE(dravnik::testing::waitFor(rowsInside)) << outside;
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0);
    }
}

TEST_F(WindowTest, TheWheelScrollsThePanelAndChangesAListOnlyOnceItHasTheFocus)
{
    start();
    auto& speed = widget<QComboBox>("cbRetBaudRate");
    const QScrollBar* bar = widget<QWidget>("sGroupBoxTunes").findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel is taller than the window";
    const int index = speed.currentIndex();
    const auto turn = [&speed] {
        const QPointF centre = QPointF(speed.rect().center());
        QWheelEvent wheel(centre, speed.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&speed, &wheel);
    };

    turn();
    EXPECT_EQ(speed.currentIndex(), index);
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(speed.hasFocus());

    speed.setFocus();
    ASSERT_TRUE(dravnik::testing::waitFor([&] { return speed.hasFocus(); }));
    turn();
    EXPECT_NE(speed.currentIndex(), index);
}

#include "app/seat/viewer_window.h"

#include "app/seat/seat_queue_panel.h"

#include "app/window/app_icon.h"
#include "app/window/desk_font.h"
#include "app/window/event_table_model.h"
#include "app/window/event_table_view.h"
#include "app/window/repaint_pace.h"
#include "app/window/status_panels.h"

#include <QApplication>
#include <QSplitter>
#include <QStatusBar>

namespace dravnik::app {
namespace {

constexpr QSize kSize(1001, 653);

} // namespace

ViewerWindow::ViewerWindow(ViewerSeat& seat, core::Dialogs& dialogs)
    : m_table(new EventTableView), m_queue(new SeatQueuePanel(seat, dialogs))
{
    setObjectName(QStringLiteral("ViewerForm"));
    setFont(deskFont());
    setWindowIcon(appIcon());
    const std::string caption = seat.caption();
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));

    auto* model = new EventTableModel(seat.table(), QApplication::palette(), this);
    m_table->setObjectName(QStringLiteral("SG"));
    m_table->setModel(model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(model, &EventTableModel::currentRowChanged, m_table, &EventTableView::followRow);
    // The events above take most of the height; the queue below keeps room for a handful of alarms.
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_table);
    split->addWidget(m_queue);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);
    setCentralWidget(split);
    bindStatusPanels(*statusBar(), seat.statusBar());
    new RepaintPace(*this);
    for (int column = 0; column < core::kColumnCount; ++column) {
        m_table->setColumnWidth(column, seat.table().columnWidth(column));
    }
    resize(kSize);
}

} // namespace dravnik::app

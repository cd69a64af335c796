#include "app/window/event_table_view.h"

#include "app/qt_defer.h"
#include "app/window/desk_font.h"
#include "app/window/event_table_model.h"
#include "app/window/redraw_pace.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

namespace dravnik::app {
namespace {

void styleGrid(QTableView& view)
{
    const QFont font = deskFont();
    QFont bold = font;
    bold.setBold(true);
    view.setFont(font);
    view.horizontalHeader()->setFont(bold);
    view.horizontalHeader()->setFixedHeight(EventTableView::kRowHeight);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setMinimumSectionSize(EventTableView::kRowHeight);
    view.verticalHeader()->setDefaultSectionSize(EventTableView::kRowHeight);
    view.verticalHeader()->hide();
    view.setShowGrid(true);
    view.setWordWrap(false);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectItems);
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

} // namespace

EventTableView::EventTableView(QWidget* parent)
    : QTableView(parent), m_fixed(new QTableView(this)),
      m_followSoon(deferOn(*this), kRedrawMilliseconds, [this] { showRow(m_rowToFollow); })
{
    styleGrid(*this);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    styleGrid(*m_fixed);
    m_fixed->setObjectName(QStringLiteral("SGFixedColumn"));
    m_fixed->setFocusPolicy(Qt::NoFocus);
    m_fixed->setFrameShape(QFrame::NoFrame);
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A line on its right edge shows where the fixed part ends.
    m_fixed->setStyleSheet(QStringLiteral("QTableView { border: none; border-right: 1px solid palette(dark); }"));
    viewport()->stackUnder(m_fixed);
    // The date column is a view of its own: its double-clicks count too.
    m_fixed->viewport()->installEventFilter(this);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column == 0) {
            m_fixed->setColumnWidth(0, size);
            placeFixedColumn();
        }
    });
    connect(m_fixed->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column == 0 && columnWidth(0) != size) {
            setColumnWidth(0, size);
        }
    });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_fixed->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_fixed->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    // The fixed column lays out new rows a moment later; until then its range
    // is too short to follow, so it catches up once the range has grown.
    connect(m_fixed->verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
            [this] { m_fixed->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
}

void EventTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    m_fixed->setModel(model);
    m_fixed->setSelectionModel(selectionModel());
    for (int column = 1; column < model->columnCount(); ++column) {
        m_fixed->setColumnHidden(column, true);
    }
    m_fixed->setColumnWidth(0, columnWidth(0));
    placeFixedColumn();
}

bool EventTableView::acknowledgeAt(const QModelIndex& index)
{
    if (!index.isValid() || !index.data(EventTableModel::kAwaitingRole).toBool()) {
        return false;
    }
    Q_EMIT acknowledgeRequested(index.row());
    return true;
}

bool EventTableView::offerLinks(const QModelIndex& index, const QPoint& place)
{
    const QStringList links = index.data(EventTableModel::kLinksRole).toStringList();
    if (links.isEmpty()) {
        return false;
    }
    QMenu menu(this);
    for (const QString& link : links) {
        // A panel sent them: web and stream addresses open, nothing else does.
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"rtsp")) {
            continue;
        }
        QAction* open = menu.addAction(QStringLiteral("Відкрити %1").arg(link));
        connect(open, &QAction::triggered, this, [url] { QDesktopServices::openUrl(url); });
    }
    if (!menu.isEmpty()) {
        menu.exec(place);
    }
    return true;
}

void EventTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (offerLinks(indexAt(event->pos()), event->globalPos())) {
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

bool EventTableView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fixed->viewport() && event->type() == QEvent::ContextMenu) {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        if (offerLinks(m_fixed->indexAt(menu->pos()), menu->globalPos())) {
            return true;
        }
    }
    if (watched == m_fixed->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton && acknowledgeAt(m_fixed->indexAt(click->position().toPoint()))) {
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void EventTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && acknowledgeAt(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void EventTableView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && acknowledgeAt(currentIndex())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void EventTableView::placeFixedColumn()
{
    m_fixed->setGeometry(frameWidth(), frameWidth(), columnWidth(0) + 1,
                         viewport()->height() + horizontalHeader()->height());
}

void EventTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFixedColumn();
}

void EventTableView::updateGeometries()
{
    QTableView::updateGeometries();
    placeFixedColumn();
}

QModelIndex EventTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Moving left must not leave the cell hidden under the fixed column.
    if (action == MoveLeft && current.column() > 0 && visualRect(current).left() < columnWidth(0)) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(current).left() - columnWidth(0));
    }
    return current;
}

void EventTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The fixed column is always in view: bring only its row into view.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() == 0) {
        horizontalScrollBar()->setValue(sideways);
    }
}

void EventTableView::followRow(int row)
{
    m_rowToFollow = row;
    m_followSoon.ask();
}

void EventTableView::showRow(int row)
{
    if (model() == nullptr || row < 0 || row >= model()->rowCount()) {
        return; // gone before its frame came
    }
    // Rows added just now are not laid out yet: without this the scroll
    // would stop one row short of the new one.
    executeDelayedItemsLayout();
    // The operator's column stays; at first, the first column that scrolls.
    const int column = currentIndex().isValid() ? currentIndex().column() : 1;
    const QModelIndex target = model()->index(row, column);
    setCurrentIndex(target);
    scrollTo(target);
}

} // namespace dravnik::app

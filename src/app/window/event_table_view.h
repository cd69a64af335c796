#pragma once

#include "core/throttled_task.h"

#include <QTableView>

namespace dravnik::app {

// The event table's grid: 22-pixel rows, a bold header, grid lines, range
// selection, resizable columns, in-place editing, the last column stretching,
// and a first column (date and time) that stays in place while the other
// columns scroll sideways. The fixed column is a second view over the same
// model and selection, laid over the left edge of this one. A double-click
// or Enter on a row that waits acknowledges it instead of editing. A
// right-click on a row whose event came with links offers to open them.
class EventTableView final : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;

    explicit EventTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Makes a model row current and brings it into view, as auto-scroll
    // does, on the next frame: a storm's rows scroll once a frame, to the newest.
    void followRow(int row);

    QTableView* fixedColumn() const { return m_fixed; }

Q_SIGNALS:
    // The operator double-clicked, or pressed Enter on, a row whose alarm
    // waits (model row). On other rows both keep their usual meaning.
    void acknowledgeRequested(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void showRow(int row);
    void placeFixedColumn();
    // Asks for the acknowledgement when the index's row waits; false otherwise.
    bool acknowledgeAt(const QModelIndex& index);
    // Offers the links of the index's row at a place on the screen; false when it has none.
    bool offerLinks(const QModelIndex& index, const QPoint& place);

    QTableView* m_fixed;
    int m_rowToFollow = 0;
    core::ThrottledTask m_followSoon;
};

} // namespace dravnik::app

#pragma once

#include "core/event_table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStringList>

namespace dravnik::app {

// The desk's event table as a Qt model. Row 0 of the table is its header and
// becomes the horizontal header here; model row r is table row r + 1. The
// model keeps no copy: views read the table directly, so 2000 rows cost
// nothing beyond the rows on screen.
class EventTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // True for every cell of a row whose alarm waits to be acknowledged.
    static constexpr int kAwaitingRole = Qt::UserRole + 1;
    // The links that came with a row's event (QStringList), for every cell.
    static constexpr int kLinksRole = Qt::UserRole + 2;

    // The palette gives the colours of rows marked with its highlight.
    EventTableModel(core::EventTable& table, const QPalette& palette, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // In-place edits go into the table's cell text.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static QColor rowColour(core::RowColour colour, const QColor& highlight);

Q_SIGNALS:
    // The table's current row moved (auto-scroll), as a model row.
    void currentRowChanged(int row);

private:
    QStringList links(int row) const;
    // The awaiting mark's hint (date cell) and the row's links, when there are any.
    QVariant toolTip(int row, bool awaitingMark) const;

    core::EventTable& m_table;
    QColor m_highlight;
    QColor m_highlightedText;
    QIcon m_awaitingMark;
    QFont m_awaitingFont;
};

} // namespace dravnik::app

#pragma once

#include "core/history_search.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPalette>

#include <vector>

namespace dravnik::app {

// The events a history search found, as rows coloured and aligned like the
// event table's.
class HistoryResultsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryResultsModel(const QPalette& palette, QObject* parent = nullptr);

    void clear();
    void append(std::vector<core::HistoryEvent> events);
    const std::vector<core::HistoryEvent>& events() const { return m_events; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<core::HistoryEvent> m_events;
    QColor m_highlight;
    QColor m_highlightedText;
};

} // namespace dravnik::app

#include "app/window/history_results_model.h"

#include "app/history_formats.h"
#include "app/window/event_table_model.h"

#include <QBrush>

namespace dravnik::app {
namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// As in the event table: all but the event and the address are centred, and
// the row's colour leaves the date column; the disposition's text and the
// comment read from the left too.
bool centred(int column) { return column != 3 && column != 6 && column != 11 && column != 12; }
constexpr int kDateColumn = 0;

} // namespace

HistoryResultsModel::HistoryResultsModel(const QPalette& palette, QObject* parent)
    : QAbstractTableModel(parent), m_highlight(palette.color(QPalette::Highlight)),
      m_highlightedText(palette.color(QPalette::HighlightedText))
{
}

void HistoryResultsModel::clear()
{
    beginResetModel();
    m_events.clear();
    endResetModel();
}

void HistoryResultsModel::append(std::vector<core::HistoryEvent> events)
{
    if (events.empty()) {
        return;
    }
    const int first = static_cast<int>(m_events.size());
    beginInsertRows({}, first, first + static_cast<int>(events.size()) - 1);
    std::move(events.begin(), events.end(), std::back_inserter(m_events));
    endInsertRows();
}

int HistoryResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_events.size());
}

int HistoryResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(historyColumns().size());
}

QVariant HistoryResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const core::HistoryEvent& event = m_events[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return text(historyCells(event)[static_cast<std::size_t>(index.column())]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (centred(index.column()) ? Qt::AlignHCenter : Qt::AlignLeft));
    case Qt::BackgroundRole: {
        const QColor colour =
            index.column() == kDateColumn ? QColor() : EventTableModel::rowColour(event.look.colour, m_highlight);
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::ForegroundRole:
        return index.column() != kDateColumn && event.look.colour == core::RowColour::Highlight
                   ? QVariant(QBrush(m_highlightedText))
                   : QVariant();
    default: return {};
    }
}

QVariant HistoryResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) {
        return {};
    }
    return text(historyColumns()[static_cast<std::size_t>(section)]);
}

} // namespace dravnik::app

#include "app/window/event_table_model.h"

#include "app/window/desk_font.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <string>

namespace dravnik::app {
namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

Qt::Alignment alignment(bool centred) { return Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft); }

// The date cell of a row that waits shows this: a red dot with a dark rim,
// plain on the date column's own background.
QIcon awaitingMark()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 0, 0), 1.5));
    painter.setBrush(QColor(230, 0, 0));
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(pixmap);
}

QFont boldDeskFont()
{
    QFont font = deskFont();
    font.setBold(true);
    return font;
}

// The date column stays plain, as the grid's fixed column: the row's colour
// fills the six data columns.
constexpr int kDateColumn = 0;

} // namespace

EventTableModel::EventTableModel(core::EventTable& table, const QPalette& palette, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_highlight(palette.color(QPalette::Highlight)),
      m_highlightedText(palette.color(QPalette::HighlightedText)), m_awaitingMark(awaitingMark()),
      m_awaitingFont(boldDeskFont())
{
    // The table's signals cannot be disconnected and may outlive the model:
    // every handler checks that the model still exists.
    const QPointer<EventTableModel> self(this);
    m_table.aboutToInsertRows.connect([self](int first, int last) {
        if (self) {
            self->beginInsertRows({}, first - 1, last - 1);
        }
    });
    m_table.rowsInserted.connect([self](int, int) {
        if (self) {
            self->endInsertRows();
        }
    });
    m_table.aboutToRemoveRow.connect([self](int row) {
        if (self) {
            self->beginRemoveRows({}, row - 1, row - 1);
        }
    });
    m_table.rowRemoved.connect([self](int) {
        if (self) {
            self->endRemoveRows();
        }
    });
    m_table.aboutToReset.connect([self] {
        if (self) {
            self->beginResetModel();
        }
    });
    m_table.reset.connect([self] {
        if (self) {
            self->endResetModel();
        }
    });
    m_table.rowChanged.connect([self](int row) {
        if (!self) {
            return;
        }
        if (row == 0) {
            Q_EMIT self->headerDataChanged(Qt::Horizontal, 0, core::kColumnCount - 1);
        } else {
            Q_EMIT self->dataChanged(self->index(row - 1, 0), self->index(row - 1, core::kColumnCount - 1));
        }
    });
    m_table.currentRowChanged.connect([self](int row) {
        if (self && row >= 1) {
            Q_EMIT self->currentRowChanged(row - 1);
        }
    });
}

int EventTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount() - 1;
}

int EventTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : core::kColumnCount;
}

QColor EventTableModel::rowColour(core::RowColour colour, const QColor& highlight)
{
    switch (colour) {
    case core::RowColour::None: return {};
    case core::RowColour::Red: return {255, 0, 0};
    case core::RowColour::MoneyGreen: return {192, 220, 192};
    case core::RowColour::Yellow: return {255, 255, 0};
    case core::RowColour::Aqua: return {0, 255, 255};
    case core::RowColour::Highlight: return highlight;
    case core::RowColour::Lime: return {0, 255, 0};
    case core::RowColour::Cream: return {255, 251, 240};
    }
    return {};
}

QStringList EventTableModel::links(int row) const
{
    QStringList links;
    for (const std::string& link : m_table.links(row)) {
        links.append(text(link));
    }
    return links;
}

QVariant EventTableModel::toolTip(int row, bool awaitingMark) const
{
    QStringList lines;
    if (awaitingMark) {
        lines.append(QStringLiteral("Чекає підтвердження: подвійний клік або Enter"));
    }
    if (const QStringList found = links(row); !found.isEmpty()) {
        lines.append(QStringLiteral("Посилання (відкрити: правий клік):"));
        lines.append(found);
    }
    return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const int row = index.row() + 1;
    const bool dateColumn = index.column() == kDateColumn;
    const bool awaiting = m_table.awaiting(row) != 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return text(m_table.cell(row, index.column()));
    case Qt::TextAlignmentRole: return QVariant::fromValue(alignment(m_table.centred(row, index.column())));
    case Qt::BackgroundRole: {
        const QColor colour = dateColumn ? QColor() : rowColour(m_table.colour(row), m_highlight);
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::ForegroundRole:
        // Text on the highlight colour needs the contrast the palette pairs with it.
        return !dateColumn && m_table.colour(row) == core::RowColour::Highlight ? QVariant(QBrush(m_highlightedText))
                                                                                : QVariant();
    case Qt::DecorationRole: return dateColumn && awaiting ? QVariant(m_awaitingMark) : QVariant();
    // The date cell has the mark instead: bold, its text would not fit beside it.
    case Qt::FontRole: return awaiting && !dateColumn ? QVariant(m_awaitingFont) : QVariant();
    case Qt::ToolTipRole: return toolTip(row, dateColumn && awaiting);
    case kAwaitingRole: return awaiting;
    case kLinksRole: return links(row);
    default: return {};
    }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= core::kColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return text(m_table.cell(0, section));
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(alignment(m_table.centred(0, section)));
    }
    return {};
}

Qt::ItemFlags EventTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool EventTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    m_table.setCell(index.row() + 1, index.column(), value.toString().toStdString());
    return true;
}

} // namespace dravnik::app

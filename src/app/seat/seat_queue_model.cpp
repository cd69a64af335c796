/*
 * Presents the seat's queue of waiting alarms as a five-column table. It keeps no copy and reads
 * the seat's queue on every call. A new queue from the seat resets the whole model. A sign-in or
 * sign-out repaints only font and colour, because which alarms count as mine depends on the
 * operator's name. Rows are found by journal line through a linear search.
 */
#include "app/seat/seat_queue_model.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPointer>

namespace dravnik::app {
namespace {

// Uses the explicit size, so the whole std::string is taken even if it holds a null byte.
QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// "13.12.26 03:01:00", as the event table shows times.
QString shownTime(const std::string& iso)
{
    const QDateTime time = QDateTime::fromString(text(iso), Qt::ISODate);
    // An ISO time such as "2026-12-13T03:01:00" becomes "13.12.26 03:01:00", and text that does
    // not parse is shown as it came.
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yy hh:mm:ss")) : text(iso);
}

} // namespace

SeatQueueModel::SeatQueueModel(ViewerSeat& seat, QObject* parent) : QAbstractTableModel(parent), m_seat(seat)
{
    // A new queue replaces the old one whole: it is a few hundred rows at most in a storm.
    // The seat outlives its window's parts, and its signals cannot be let go of.
    const QPointer<SeatQueueModel> self(this);
    // The reset has nothing between begin and end because the seat has already replaced its queue
    // when it signals, and the reset makes every view ask for all its data again.
    m_seat.queueChanged.connect([self] {
        if (self) {
            self->beginResetModel();
            self->endResetModel();
        }
    });
    m_seat.signedIn.connect([self](const std::string&) {
        // Only font and foreground depend on who is signed in, so only those roles are announced.
        // An empty queue has no range to announce.
        if (self && self->rowCount() > 0) {
            Q_EMIT self->dataChanged(self->index(0, 0), self->index(self->rowCount() - 1, ColumnCount - 1),
                                     {Qt::FontRole, Qt::ForegroundRole});
        }
    });
}

int SeatQueueModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets zero.
    return parent.isValid() ? 0 : static_cast<int>(m_seat.queue().size());
}

int SeatQueueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const SeatAlarm* SeatQueueModel::alarmAt(int row) const
{
    // The pointer points into the seat's queue, so it stays good only until the seat rebuilds that
    // queue.
    return row >= 0 && row < rowCount() ? &m_seat.queue()[static_cast<std::size_t>(row)] : nullptr;
}

std::optional<int> SeatQueueModel::rowOf(const std::string& line) const
{
    // The first match wins, so when two alarms share a line the earlier row is returned.
    for (int row = 0; row < rowCount(); ++row) {
        if (alarmAt(row)->line == line) {
            return row;
        }
    }
    return std::nullopt;
}

QVariant SeatQueueModel::data(const QModelIndex& index, int role) const
{
    const SeatAlarm* alarm = alarmAt(index.row());
    if (alarm == nullptr) {
        return {};
    }
    if (role == Qt::FontRole) {
        // An empty holder never counts as mine, so while no one is signed in, an unheld alarm with
        // an empty name on both sides is still not bold.
        const bool mine = !alarm->heldBy.empty() && alarm->heldBy == m_seat.operatorName();
        if (!mine) {
            return {};
        }
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::ForegroundRole) {
        // Another operator's alarm is theirs to handle: it steps back.
        const bool others = !alarm->heldBy.empty() && alarm->heldBy != m_seat.operatorName();
        return others ? QVariant(QColor(Qt::darkGray)) : QVariant();
    }
    // On the held-by column only, the tooltip names the seat the holder works at.
    if (role == Qt::ToolTipRole && index.column() == HeldBy && !alarm->seat.empty()) {
        return QStringLiteral("місце %1").arg(text(alarm->seat));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    // Priority is returned as a number, not as text.
    case Priority: return alarm->priority;
    case Since: return shownTime(alarm->since);
    case Object: return text(alarm->object);
    case Event: return text(alarm->event);
    case HeldBy: return text(alarm->heldBy);
    default: return {};
    }
}

QVariant SeatQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case Priority: return QStringLiteral("Пріоритет");
    case Since: return QStringLiteral("Чекає з");
    case Object: return QStringLiteral("Об'єкт");
    case Event: return QStringLiteral("Подія");
    case HeldBy: return QStringLiteral("Взяв");
    default: return {};
    }
}

} // namespace dravnik::app

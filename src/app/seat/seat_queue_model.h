#pragma once

#include "app/seat/viewer_seat.h"

#include <QAbstractTableModel>

#include <optional>
#include <string>

namespace dravnik::app {

// The desk's queue of waiting alarms as a seat shows it, in the order to
// handle them: priority, since when it waits, object, event, who holds it.
// The alarms this seat's operator holds are in bold, those another holds in grey.
class SeatQueueModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Priority, Since, Object, Event, HeldBy, ColumnCount };

    SeatQueueModel(ViewerSeat& seat, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The alarm of a row, or nullptr for a row that is not there.
    const SeatAlarm* alarmAt(int row) const;
    // The row of an alarm named by its journal line, if it still waits.
    std::optional<int> rowOf(const std::string& line) const;

private:
    ViewerSeat& m_seat;
};

} // namespace dravnik::app

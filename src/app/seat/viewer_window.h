#pragma once

#include "app/seat/viewer_seat.h"
#include "core/dialogs.h"

#include <QMainWindow>

namespace dravnik::app {

class EventTableView;
class SeatQueuePanel;

// The window of a seat: the desk's event table and status bar, and under
// them the desk's queue of waiting alarms. A viewer seat only shows what the
// desk publishes; at an operator seat the queue is where the operator signs
// in and handles the alarms (dialogs asks what was done about one).
class ViewerWindow final : public QMainWindow {
    Q_OBJECT
public:
    ViewerWindow(ViewerSeat& seat, core::Dialogs& dialogs);

    EventTableView& table() const { return *m_table; }
    SeatQueuePanel& queue() const { return *m_queue; }

private:
    EventTableView* m_table;
    SeatQueuePanel* m_queue;
};

} // namespace dravnik::app

#pragma once

#include "app/seat/viewer_seat.h"

#include <QMainWindow>

namespace dravnik::app {

class EventTableView;

// The window of a viewer seat: the desk's event table and status bar, and
// nothing to change: the seat only shows what the desk publishes.
class ViewerWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewerWindow(ViewerSeat& seat);

    EventTableView& table() const { return *m_table; }

private:
    EventTableView* m_table;
};

} // namespace dravnik::app

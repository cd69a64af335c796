#pragma once

#include "app/seat/viewer_seat.h"

#include <QFrame>

#include <string>

class QLabel;
class QVBoxLayout;

namespace dravnik::app {

// The card of the alarm an operator seat has picked in the queue, as the
// desk keeps it: the object's name and address, the plan for the alarm with
// a box per step (ticking one asks the desk, which puts it on record; a step
// done stays ticked), the contacts in calling order with their code words,
// and the notes.
class SeatCardView final : public QFrame {
    Q_OBJECT
public:
    explicit SeatCardView(ViewerSeat& seat, QWidget* parent = nullptr);

    // The alarm picked (its journal line), or none: its card is asked of the desk.
    void showAlarm(const std::string& line, const std::string& object);

private:
    void fill(const QJsonObject& reply);
    void clearContent();

    ViewerSeat& m_seat;
    std::string m_line; // the alarm shown
    QLabel* m_title;
    QVBoxLayout* m_content;
};

} // namespace dravnik::app

#pragma once

#include "app/seat/viewer_seat.h"
#include "core/dialogs.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTableView;

namespace dravnik::app {

class SeatCardView;
class SeatQueueModel;
class SignInDialog;

// "Черга тривог" of a seat: the desk's waiting alarms in the order to handle
// them and who holds each. At an operator seat the operator signs in here,
// takes an alarm, lets it go, reads its card beside the queue, ticks its
// plan's steps and acknowledges it (one or all) with what was done; each is
// a request the desk carries out, and what the desk refused is said under
// the queue. A viewer seat only shows the queue.
class SeatQueuePanel final : public QWidget {
    Q_OBJECT
public:
    SeatQueuePanel(ViewerSeat& seat, core::Dialogs& dialogs, QWidget* parent = nullptr);

    QTableView& view() const { return *m_view; }
    void offerSignIn();

private:
    void buildOperatorControls();
    void queueChanged();
    void showOperator();
    void showState(const QString& text);
    // Runs a request, saying why it could not be sent.
    void ask(const std::function<void()>& request);
    const SeatAlarm* selectedAlarm() const;
    void takeSelected(bool release);
    void acknowledgeSelected();
    void acknowledgeAll();
    void enableButtons();
    void showCard(); // of the alarm picked, while an operator is in

    ViewerSeat& m_seat;
    core::Dialogs& m_dialogs;
    SeatQueueModel* m_model;
    QTableView* m_view;
    QLabel* m_title;
    QLabel* m_operator = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_take = nullptr;
    QPushButton* m_release = nullptr;
    QPushButton* m_acknowledge = nullptr;
    QPushButton* m_acknowledgeAll = nullptr;
    SignInDialog* m_signInDialog = nullptr;
    SeatCardView* m_card = nullptr;
    std::string m_selectedLine; // kept across a new queue
};

} // namespace dravnik::app

#pragma once

#include "core/throttled_task.h"

#include <QFrame>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dravnik::app {

class Desk;

// "Картка об'єкта" beside the table, for the operator handling an alarm: the
// object's name and address, the event with its zone's name, the plan for
// that kind of event with a box per step (a step ticked is on record and
// stays ticked), the contacts in calling order with phones and code words,
// the notes and the object's last events in the table. Shown for a waiting
// alarm the operator selects, or for a new one while none is shown; hidden
// once its alarm is acknowledged and nothing else waits.
class CardPanel final : public QFrame {
    Q_OBJECT
public:
    // act runs an operator's action, showing a refusal.
    using Act = std::function<void(const std::function<void()>&)>;
    CardPanel(Desk& desk, Act act, QWidget* parent = nullptr);

    // Shows the card for a table row (from 1) when its alarm waits; hides the
    // panel otherwise.
    void showRow(int row);
    // A new alarm waits: shown when the panel shows nothing yet.
    void alarmStarted();
    // An acknowledgement was made: the next waiting alarm, or nothing.
    void acknowledged();
    // A row was added to the table: an event of the object shown joins its
    // last events, a few times a second at most (a card is read, not watched).
    void rowAdded(int row);
    // The table row shown now, 0 for none.
    int row() const;

private:
    void fill(int row);
    void clearContent();
    int newestWaitingRow() const;

    Desk& m_desk;
    Act m_act;
    std::uint64_t m_awaitingId = 0; // of the alarm shown; rows move as the table drops its oldest
    std::string m_account;          // of the object shown
    QLabel* m_title;
    QVBoxLayout* m_content;
    QPushButton* m_acknowledge;
    core::ThrottledTask m_refreshSoon;
};

} // namespace dravnik::app

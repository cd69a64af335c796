#pragma once

#include "app/desk.h"

#include <QMainWindow>

#include <functional>

class QPushButton;
class QSplitter;

namespace dravnik::app {

class CardPanel;
class ControlBinding;
class EventTableModel;
class EventTableView;
class HistoryDialog;
class ReportDialog;
class OperatorButton;
class OperatorsDialog;
class SignInDialog;
class TrayKeeper;

// The desk's window: the event table, the settings panel, the bottom bar,
// the notes field under a splitter, the status bar and the tray icon. It is
// a view: every value it shows is the desk's, every action the desk's.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // trayAvailable tells whether the window system has a tray now (by
    // default Qt's answer); without one the window minimises normally.
    explicit MainWindow(Desk& desk, std::function<bool()> trayAvailable = {});

    // After the desk's start sequence: sizes the table's columns from the
    // desk, places the window and shows it, or hides it in the tray when the
    // start connected every input it was asked to.
    void start();

    EventTableView& table() const { return *m_table; }
    EventTableModel& tableModel() const { return *m_model; }
    TrayKeeper& tray() const { return *m_tray; }
    CardPanel& cardPanel() const { return *m_card; }

    // "Історія" (Ctrl+I): the history search, one dialog kept for the session.
    void openHistory();
    // "Звіт" (Ctrl+R): the report of a period, one dialog kept for the session.
    void openReport();
    // "Вхід оператора": at start where operators are defined, and for a shift change.
    void offerSignIn();
    SignInDialog& signInDialog() const { return *m_signIn; }

    // A new alarm: the window comes back from the tray or the taskbar, on
    // top, and asks the desktop for attention (unless CB_RaiseOnAlarm is
    // clear). A storm of alarms raises it once per turn of the event loop.
    void comeToOperator();

Q_SIGNALS:
    // The operator's close went ahead: the program may end.
    void closeAccepted();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget* buildCentralArea();
    QPushButton* historyButton();
    QPushButton* reportButton();
    void placeOnScreen();
    void openOperators();
    // A desk action from a key or the table: a refusal is shown, not thrown.
    void tryOnDesk(const std::function<void()>& action);

    Desk& m_desk;
    bool m_comingToOperator = false;
    ControlBinding* m_bind;
    EventTableModel* m_model;
    EventTableView* m_table;
    QSplitter* m_splitter = nullptr;
    TrayKeeper* m_tray;
    HistoryDialog* m_history = nullptr;
    ReportDialog* m_report = nullptr;
    SignInDialog* m_signIn;
    OperatorButton* m_operatorButton;
    OperatorsDialog* m_operators = nullptr;
    CardPanel* m_card;
};

} // namespace dravnik::app

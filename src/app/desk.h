#pragma once

#include "app/control_actions.h"
#include "app/persisted_settings.h"
#include "app/qt_interval_timer.h"
#include "app/settings_store.h"
#include "app/seat_requests.h"
#include "app/shared_queue.h"
#include "app/switched_sounds.h"
#include "core/ack_log.h"
#include "core/alarm_acknowledgement.h"
#include "core/alarm_plan.h"
#include "core/awaiting_keeper.h"
#include "core/clock.h"
#include "core/card_book.h"
#include "core/controls.h"
#include "core/dialogs.h"
#include "core/event_decoder.h"
#include "core/event_table.h"
#include "core/journal.h"
#include "core/link_log.h"
#include "core/object_file.h"
#include "core/operator_session.h"
#include "core/report_guard.h"
#include "core/signal.h"
#include "core/sounds.h"
#include "core/status_bar.h"
#include "core/status_warnings.h"
#include "mqtt/broker_settings.h"
#include "mqtt/mosquitto_link.h"
#include "mqtt/publisher.h"
#include "receivers/qt_serial_port.h"
#include "receivers/remote_commands.h"
#include "receivers/report_road.h"
#include "receivers/sender_gate.h"
#include "receivers/serial_receiver.h"
#include "receivers/server_group.h"
#include "retransmit/retransmitter.h"
#include "supervision/history_autosave.h"
#include "supervision/schedule_watch.h"
#include "supervision/second_tick.h"
#include "supervision/supervision_list.h"
#include "supervision/table_files.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dravnik::app {

inline constexpr std::string_view kAutoConnectFailed = "Не вийшло автоматично підключитися! Перевірте порти!";
inline constexpr std::string_view kExitQuestion = "Дійсно бажаєте вийти ?";
inline constexpr std::string_view kJournalUnavailable = "Журнал недоступний!";
inline constexpr std::string_view kAckNotRecorded = "Підтвердження не записано, тривога чекає далі: ";
inline constexpr std::string_view kAwaitingAtExit = ". Вони чекатимуть знову після наступного запуску.";
inline constexpr std::string_view kAwaitingStay =
    ". Якщо продовжити, їхні рядки зникнуть з таблиці, а тривоги чекатимуть далі (Підтвердити все, Ctrl+Enter).";

// An operator action refused: nobody signed in, or a role that may not do
// it. The refusal is on record; what() is the operator's text.
class OperatorRefused final : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The desk owns all state of the console: every control as a named value,
// the event table, the journal, the object file, supervision, commands, both
// serial ports, both servers and the three timers. The window and the
// headless console are views of it: they show its values and call its
// operations. Data files are opened by bare name in the working folder.
class Desk final {
public:
    struct Environment {
        const core::Clock& clock;
        core::Dialogs& dialogs;
        core::SoundPlayer& sounds;
        SettingsStore& settings;
        std::vector<std::string> extraSerialPorts; // named on the command line
        std::filesystem::path programFolder;       // where table files are opened from
        std::function<void()> openDeviceManager;   // the port labels' action
        // From the command line: wins over the stored MQTT values, and the
        // desk publishes there from the start.
        std::optional<mqtt::BrokerSettings> mqttBroker = std::nullopt;
    };

    explicit Desk(Environment environment);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // The start sequence; the desk is running when it returns.
    void FormCreate();
    // Saves the settings, then asks; false when the operator answers No.
    bool FormCloseQuery();
    // After the start sequence: every auto-connect box was set and all started.
    bool startsInTray() const { return m_startsInTray; }

    // Operator actions, as the window's controls and keys trigger them. An
    // unknown name, or a control the operator could not reach (disabled or
    // hidden), is refused with std::invalid_argument, and an action the
    // operator on duty may not do with OperatorRefused (with operators
    // defined, every action is on record before it counts). Errors of the
    // action itself are shown to the operator.
    void click(std::string_view control);
    void key(std::string_view key); // Escape, Ctrl+1, Ctrl+0, Ctrl+T, Ctrl+Enter
    void setChecked(std::string_view control, bool checked);
    void setText(std::string_view control, std::string text);
    // The operator finished a field (left it, or pressed Enter): its change
    // since the last time goes on record, old value and new.
    void commitText(std::string_view control);
    void setItemIndex(std::string_view control, int index);

    // The operator acknowledges the alarm of one table row (false when the
    // row waits for nothing), or every waiting alarm, saying what was done
    // (a number of the list of dispositions, 0 for none, and a comment). An
    // acknowledgement that cannot be put on record is shown, and the alarm
    // waits on. A disposition not in the list is std::invalid_argument.
    bool acknowledgeRow(int row, int disposition, std::string comment);
    void acknowledgeAll(int disposition, std::string comment);
    // The same from the window's controls and keys: where operators sign
    // in, the operator is asked what was done first (and may think better).
    bool acknowledgeRow(int row);
    void acknowledgeAll();

    // The plan for the row's waiting alarm from its object's card; nullopt
    // when the row waits for nothing.
    std::optional<core::AlarmPlan> planOf(int row) const;
    // Step `step` (from 1) of that plan done: on record with its time (in the
    // action log where operators sign in, else with the acknowledgement).
    // std::invalid_argument when the row waits for nothing or the plan has
    // no such step.
    void tickPlanStep(int row, int step);
    std::vector<int> planStepsDone(int row) const { return m_alarms.stepsDone(row); }
    // The text of an object's card to edit: its file as it is, or for an
    // object without one a card with the name and address Objects.txt gives.
    std::string cardText(std::string_view account) const;
    // Saves an object's card (an action of a senior operator or above, on
    // record): std::invalid_argument, with the lines that cannot be read,
    // for a card that would not read back whole; core::FileError when it
    // cannot be written. The desk's names follow at once.
    void saveCard(std::string_view account, const std::string& text);

    // Operators: sign-in and shift change (done(error) on the desk's thread
    // once the password is checked; error empty on success) and sign-out.
    void signIn(const std::string& name, std::string password, std::function<void(const std::string&)> done);
    void signOut();
    core::OperatorSession& operators() { return m_operators; }
    // A new password's hash, made away from the desk's thread; done on it.
    void hashPassword(std::string password, std::function<void(const std::string& hash)> done);
    // An action of a view (the history search, its export): on record, or
    // OperatorRefused; check asks without recording (opening the search).
    void permit(core::OperatorAction action, std::string_view word, const std::string& details);
    void check(core::OperatorAction action, const std::string& details);

    core::ControlSet& controls() { return m_controls; }
    core::Dialogs& dialogs() { return m_env.dialogs; }
    const core::Clock& clock() const { return m_env.clock; }
    core::EventTable& table() { return m_table; }
    const core::CardBook& cards() const { return m_cards; }
    core::StatusBar& statusBar() { return m_status; }
    const core::Journal& journal() const { return m_journal; }
    WindowPosition& position() { return m_position; }
    const supervision::SupervisionList& supervision() const { return *m_supervision; }
    const retransmit::Retransmitter& retransmitter() const { return *m_retransmitter; }
    const mqtt::Publisher& publisher() const { return *m_publisher; }
    const receivers::ServerGroup& servers() const { return *m_servers; }
    const core::ReportGuard& reportGuard() const { return m_guard; }
    const receivers::ReportRoad& road() const { return *m_road; }
    core::AlarmAcknowledgement& alarms() { return m_alarms; }

    // A row was just filled (before the table grows by its new empty row).
    core::Signal<int>& rowFilled() { return m_decoder.rowFilled; }

private:
    static core::ControlSet defineAllControls();
    core::Defer deferOnLoop();
    void runAction(const std::function<void()>& action);
    void showError(const std::string& text);
    core::Control& reachable(std::string_view name);
    void warnOfOpenSecrets();
    void showSoundTrouble();
    void watchDataFiles(); // every second
    void connectAutomatically();
    void startPublishing();
    mqtt::PublisherPeers publisherPeers();
    void acknowledge(const std::function<void()>& action);
    core::AckNote ackNote(int disposition, std::string comment) const;
    std::string acknowledgeAt(const core::OperatorSession::SignedIn& who, std::string_view journalLine,
                              int disposition, const std::string& comment);
    std::string tickPlanStepAt(const core::OperatorSession::SignedIn& who, std::string_view journalLine, int step,
                               const std::string& where);
    std::string cardForSeat(const std::string& object, std::string_view journalLine, QJsonObject& card) const;
    std::string ackDetails(const core::AckNote& note) const;
    void gate(const std::optional<GatedAction>& gated, const std::string& details);
    std::string valueText(std::string_view control, const std::string& value) const;
    void loadOperators();
    void runInBackground(std::function<void()> work, std::function<void()> done);
    void tellAwaitingStay(); // before the table's rows are replaced
    void showCommandGroup();
    void toggleSettingsPanel();
    void openDeviceManager();

    Environment m_env;
    QObject m_context; // owns the deferred tasks; they die with the desk
    core::ControlSet m_controls;
    SwitchedSounds m_sounds;
    core::StatusBar m_status;
    core::StatusWarnings m_warnings{m_status};
    core::EventTable m_table;
    core::Journal m_journal;
    core::ObjectFile m_objects;
    core::CardBook m_cards{m_warnings};
    core::ReportGuard m_guard;
    core::EventDecoder m_decoder;
    core::AckLog m_ackLog;
    core::LinkLog m_links{std::filesystem::path(core::kLinkFileName)};
    core::AlarmAcknowledgement m_alarms;
    core::AwaitingKeeper m_awaitingKeeper;
    receivers::RemoteCommands m_commands;
    std::unique_ptr<supervision::SupervisionList> m_supervision;
    std::unique_ptr<receivers::ReportRoad> m_road;
    supervision::ScheduleWatch m_schedules{m_cards, m_journal, m_decoder, m_guard, m_warnings, m_env.clock,
                                           std::filesystem::path(".")};
    receivers::SenderGate m_senderGate{m_warnings};
    receivers::SiaKeyFile m_siaKeys{m_warnings};
    std::unique_ptr<receivers::ServerGroup> m_servers;
    receivers::QtSerialPort m_receiverPort;
    std::unique_ptr<receivers::SerialReceiver> m_serialReceiver;
    receivers::QtSerialPort m_retransmitPort;
    QtIntervalTimer m_heartbeatTimer;
    std::unique_ptr<retransmit::Retransmitter> m_retransmitter;
    mqtt::MosquittoLink m_mqttLink;
    std::unique_ptr<mqtt::Publisher> m_publisher;
    SharedQueue m_sharedQueue;
    std::unique_ptr<supervision::HistoryAutosave> m_autosave;
    QtIntervalTimer m_saveHistoryTimer;
    std::unique_ptr<supervision::SecondTick> m_tick;
    QtIntervalTimer m_retTimer;
    std::unique_ptr<supervision::TableFiles> m_tableFiles;
    WindowPosition m_position;
    std::map<std::string, std::function<void()>, std::less<>> m_actions;
    bool m_startsInTray = false;
    bool m_showingError = false;
    core::OperatorSession m_operators;
    SeatRequests m_seatRequests;
    std::map<std::string, std::string, std::less<>> m_typedFrom; // fields typed into: their value before
    // Last: password work still running ends before what it reports to.
    std::jthread m_passwordWork;
};

} // namespace dravnik::app

#include "app/desk.h"

#include "app/card_json.h"
#include "app/open_secrets.h"
#include "app/qt_defer.h"
#include "app/table_layout.h"
#include "app/window_controls.h"
#include "core/card_drafts.h"
#include "core/cp1251.h"
#include "core/decoder_controls.h"
#include "core/password_hash.h"
#include "core/serial_port.h"
#include "core/text_lines.h"
#include "mqtt/event_message.h"
#include "receivers/serial_port_names.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace dravnik::app {
namespace {

constexpr const char* kMqttCursorFile = "MqttCursor.txt";
constexpr std::string_view kObjectFileSlot = "objects-file";

} // namespace

core::ControlSet Desk::defineAllControls()
{
    core::ControlSet controls;
    defineWindowControls(controls);
    receivers::ServerGroup::defineControls(controls);
    receivers::SerialReceiver::defineControls(controls);
    core::defineDecoderControls(controls);
    supervision::SupervisionList::defineControls(controls);
    supervision::TableFiles::defineControls(controls);
    retransmit::Retransmitter::defineControls(controls);
    mqtt::Publisher::defineControls(controls);
    receivers::RemoteCommands::defineControls(controls);
    core::AlarmAcknowledgement::defineControls(controls);
    return controls;
}

Desk::Desk(Environment environment)
    : m_env(std::move(environment)), m_controls(defineAllControls()),
      m_sounds(m_env.sounds, m_controls.at("CB_Sounds")), m_journal("events.txt", m_env.clock),
      m_objects("Objects.txt"),
      m_decoder(m_table, m_objects, m_journal, m_env.clock, m_sounds, m_status, m_controls),
      m_ackLog(core::kAckFileName),
      m_alarms(m_table, m_journal, m_ackLog, m_env.clock, m_sounds, m_status, m_controls),
      m_awaitingKeeper(m_alarms, m_decoder, m_journal, m_ackLog, core::AwaitingFile(core::kAwaitingFileName),
                       m_warnings, deferOnLoop()),
      m_commands(m_controls, m_decoder, m_env.dialogs),
      m_heartbeatTimer(retransmit::Retransmitter::kFirstHeartbeatMilliseconds,
                       [this] { runAction([this] { m_retransmitter->TimerHeartbeatTimer(); }); }),
      m_sharedQueue(
          m_alarms, m_warnings, deferOnLoop(),
          [this](const core::AlarmQueue& queue) { m_publisher->queueChanged(mqtt::queueMessage(queue.ordered())); },
          std::filesystem::path(".")),
      m_saveHistoryTimer(1000,
                         [this] {
                             m_tick->TimerSaveHistoryTimer();
                             m_alarms.second();
                         }),
      m_retTimer(retransmit::Retransmitter::kTickMilliseconds,
                 [this] { runAction([this] { m_retransmitter->Timer_RetTimer(); }); }),
      m_operators(std::filesystem::path("."), m_env.clock,
                  [this](std::function<void()> work, std::function<void()> done) {
                      runInBackground(std::move(work), std::move(done));
                  }),
      m_seatRequests(m_operators, m_sharedQueue, m_mqttLink, m_env.clock, m_controls.at("Edit_SeatGone"),
                     [this] { return m_publisher->prefix(); },
                     DeskForSeats{.acknowledge =
                                      [this](const core::OperatorSession::SignedIn& who, std::string_view line,
                                             int disposition, const std::string& comment) {
                                          return acknowledgeAt(who, line, disposition, comment);
                                      },
                                  .tickStep =
                                      [this](const core::OperatorSession::SignedIn& who, std::string_view line,
                                             int step, const std::string& where) {
                                          return tickPlanStepAt(who, line, step, where);
                                      },
                                  .card =
                                      [this](const std::string& object, std::string_view line, QJsonObject& card) {
                                          return cardForSeat(object, line, card);
                                      }},
                     std::filesystem::path("."))
{
    m_supervision = std::make_unique<supervision::SupervisionList>(m_objects, m_journal, m_decoder, m_guard,
                                                                   m_sounds, m_env.dialogs);
    m_road = std::make_unique<receivers::ReportRoad>(
        m_guard, m_journal, m_decoder, m_commands,
        [this](std::string_view account) { m_supervision->ResetSupervisionCounter(account); },
        // The reports of one turn share one sync: served once the turn's
        // reads are all taken.
        [this](std::function<void()> task) {
            QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
        });
    m_road->keepLinksIn(m_links);
    m_road->followJournaled([this](const std::vector<std::string>& lines) { m_schedules.reported(lines); });
    m_servers = std::make_unique<receivers::ServerGroup>(m_controls, *m_road, m_senderGate, m_siaKeys, m_warnings,
                                                         m_env.dialogs, m_sounds);
    m_serialReceiver =
        std::make_unique<receivers::SerialReceiver>(m_receiverPort, m_controls, m_sounds, m_warnings, *m_road);
    m_retransmitter = std::make_unique<retransmit::Retransmitter>(m_retransmitPort, m_journal, m_controls, m_sounds,
                                                                  m_heartbeatTimer, deferOnLoop());
    // Unique among the clients of a broker while this desk runs.
    const std::string clientId = "dravnik-desk-" + QSysInfo::machineHostName().toStdString() + "-" +
                                 std::to_string(QCoreApplication::applicationPid());
    m_publisher = std::make_unique<mqtt::Publisher>(m_journal, m_controls, m_mqttLink, mqtt::CursorFile(kMqttCursorFile),
                                                    m_warnings, deferOnLoop(), publisherPeers(), clientId);
    m_decoder.nameEventsWith([this](std::string_view account, std::string_view shownKey, std::string_view zone) {
        return m_cards.eventName(account, shownKey, zone);
    });
    m_alarms.acknowledged.connect([this](int, const core::AckRecord& record) {
        m_publisher->acknowledged(record, m_operators.dispositions().text(record.disposition));
    });
    m_autosave = std::make_unique<supervision::HistoryAutosave>(m_journal, std::filesystem::path("."), m_env.clock,
                                                                m_status);
    m_tick = std::make_unique<supervision::SecondTick>(
        m_env.clock, m_controls, m_status, m_guard, m_saveHistoryTimer, *m_supervision, *m_autosave,
        std::string(kLongCaption),
        supervision::TickHooks{[this] { return m_servers->refreshConnectionCount(); },
                               [this] { return m_retransmitter->forwarding() || m_publisher->forwarding(); },
                               [this] {
                                   m_serialReceiver->secondPassed();
                                   watchDataFiles();
                               }});
    m_tableFiles = std::make_unique<supervision::TableFiles>(m_table, m_controls, m_status, m_env.dialogs,
                                                             std::filesystem::path("."), m_env.programFolder);

    m_decoder.eventShown.connect([this](const core::ShownEvent& event) { m_alarms.eventShown(event); });
    m_mqttLink.received.connect([this](const mqtt::MqttMessage& message) { m_seatRequests.received(message); });

    // Silence the operator believes to be sound is worse than no sound.
    m_env.sounds.troubleChanged.connect([this] { showSoundTrouble(); });

    // A serial port that failed while running is the operator's to see at once.
    m_receiverPort.lost.connect([this](const std::string& message) { showError(message); });
    m_retransmitPort.lost.connect([this](const std::string& message) { showError(message); });

    // An operator must see at once that reports can no longer be journaled:
    // they are then neither acknowledged nor shown.
    m_journal.healthChanged.connect([this](bool healthy) {
        m_warnings.set("journal", healthy ? std::string{} : std::string(kJournalUnavailable));
    });

    m_actions = {
        {"ButtonConnect", [this] { m_servers->ButtonConnectClick(); }},
        {"ButtonDisconnect", [this] { m_servers->ButtonDisconnectClick(); }},
        {"LabelAdrIp", [this] { m_servers->LabelAdrIpClick(); }},
        {"ButtonStart", [this] { m_serialReceiver->ButtonStartClick(); }},
        {"ButtonStop", [this] { m_serialReceiver->ButtonStopClick(); }},
        {"RetButtonStart", [this] { m_retransmitter->RetButtonStartClick(); }},
        {"RetButtonStop", [this] { m_retransmitter->RetButtonStopClick(); }},
        {"BT_Save", [this] { m_tableFiles->BT_SaveClick(); }},
        {"BT_Open",
         [this] {
             tellAwaitingStay();
             m_tableFiles->BT_OpenClick();
         }},
        {"BT_Clear",
         [this] {
             tellAwaitingStay();
             m_tableFiles->BT_ClearClick();
         }},
        {"sButton_OpenTests",
         [this] {
             m_supervision->sButton_OpenTestsClick();
             m_publisher->supervisionChanged();
         }},
        {"sButton1", [this] { toggleSettingsPanel(); }},
        {"BT_AckAll", [this] { acknowledgeAll(); }},
        {"Label1", [this] { openDeviceManager(); }},
        {"Label2", [this] { openDeviceManager(); }},
        {"Label4", [this] { openDeviceManager(); }},
        {"Label5", [this] { openDeviceManager(); }},
    };
}

Desk::~Desk()
{
    // The broker hears "offline" from us rather than as our last will.
    m_publisher->shutDown();
    // Closing the inputs first keeps a late report from reaching half-destroyed state.
    m_servers->StopServers();
    m_receiverPort.close();
    m_retransmitPort.close();
}

void Desk::FormCreate()
{
    const std::string unfinished = m_journal.load();
    if (!unfinished.empty()) {
        std::fprintf(stderr,
                     "dravnik: the last line of events.txt was cut short when the console stopped while writing it "
                     "(%zu bytes; no panel had been answered for it) and is removed\n",
                     unfinished.size());
    }
    if (!m_journal.healthy()) {
        m_warnings.set("journal", std::string(kJournalUnavailable));
    }
    m_links.load();

    try {
        const std::vector<std::string> ports = receivers::serialPortNames(m_env.extraSerialPorts);
        const int first = ports.empty() ? -1 : 0;
        m_controls.setItems(m_controls.at("cbPort"), ports);
        m_controls.setItemIndex(m_controls.at("cbPort"), first);
        m_controls.setItemIndex(m_controls.at("cbBaudRate"), core::kDefaultBaudIndex);
        m_controls.setItems(m_controls.at("cbRetPort"), ports);
        m_controls.setItemIndex(m_controls.at("cbRetPort"), first);
        m_controls.setItemIndex(m_controls.at("cbRetBaudRate"), core::kDefaultBaudIndex);
        // Only lines journaled from now on are forwarded to the station.
        m_retransmitter->setRetransmitCursor(m_journal.lineCount());
    } catch (const std::exception&) {
        // No ports to offer: the lists stay empty.
    }
    // The broker gets every line of the day it has not confirmed yet.
    m_publisher->restoreCursor();

    restoreSettings(m_env.settings, m_controls, m_position);
    if (m_env.mqttBroker) {
        m_publisher->useBroker(*m_env.mqttBroker);
    }
    warnOfOpenSecrets();
    showSoundTrouble();
    loadOperators();
    m_warnings.set(kObjectFileSlot, core::unreadableText(m_objects.file()));
    prepareEventTable(m_table);
    // Before any new report: what waited when the console stopped waits again.
    m_awaitingKeeper.restore();
    m_schedules.load();
    m_sharedQueue.start();
    m_seatRequests.start();

    try {
        m_supervision->LoadSupervisionList();
    } catch (const std::exception& error) {
        showError(error.what());
    }
    connectAutomatically();
}

void Desk::watchDataFiles()
{
    m_servers->secondPassed();
    m_senderGate.secondPassed();
    m_siaKeys.secondPassed();
    m_cards.secondPassed();
    m_schedules.secondPassed();
    m_sharedQueue.secondPassed();
    m_seatRequests.secondPassed();
    if (m_objects.refresh()) {
        m_warnings.set(kObjectFileSlot, core::unreadableText(m_objects.file()));
    }
}

void Desk::warnOfOpenSecrets()
{
    // Told once, at start: the files are the installer's to mend, and the
    // console runs on meanwhile.
    m_warnings.set("open-secrets",
                   openSecretsWarning({m_env.settings.file(), std::filesystem::path(receivers::kSiaKeysFile)}));
}

void Desk::loadOperators()
{
    try {
        m_operators.reload();
        m_warnings.clear("operators");
    } catch (const core::FileError& error) {
        // Nobody signs in until it is mended; reports are taken as ever.
        m_warnings.set("operators", std::string("Список операторів не читається: ") + error.what());
    }
}

void Desk::showSoundTrouble()
{
    m_warnings.set("sounds", m_controls.at("CB_Sounds").checked ? m_env.sounds.trouble() : std::string{});
}

void Desk::connectAutomatically()
{
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"CB_CON_TCP", [this] { m_servers->ButtonConnectClick(); }},
        {"CB_CON_COM", [this] { m_serialReceiver->ButtonStartClick(); }},
        {"CB_CON_RET", [this] { m_retransmitter->RetButtonStartClick(); }},
        {"CB_CON_MQTT", [this] { startPublishing(); }},
    };
    bool any = false;
    try {
        for (const auto& [box, start] : steps) {
            if (m_controls.at(box).checked) {
                any = true;
                start();
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dravnik: automatic connection failed: %s\n", error.what());
        m_env.dialogs.message(kAutoConnectFailed);
        return;
    }
    m_startsInTray = any;
    // A service names its broker on the command line and publishes from the start.
    if (m_env.mqttBroker) {
        runAction([this] { startPublishing(); });
    }
}

void Desk::startPublishing()
{
    m_controls.setChecked(m_controls.at("CB_MqttOn"), true);
    m_publisher->switched();
}

core::Defer Desk::deferOnLoop()
{
    return deferOn(m_context);
}

mqtt::PublisherPeers Desk::publisherPeers()
{
    return {
        .address = [this](std::string_view account) { return core::cp1251ToUtf8(m_objects.FindObjectAddress(account)); },
        .links = [this](std::string_view journalLine) { return m_links.linksOf(journalLine); },
        .eventName = [this](std::string_view account, std::string_view shownKey, std::string_view zone) {
            return m_cards.eventName(account, shownKey, zone);
        },
        .lost = [this](std::string_view account) -> std::optional<bool> {
            std::optional<bool> lost;
            for (const supervision::SupervisionRecord& record : m_supervision->records()) {
                if (record.Account == account) {
                    lost = lost.value_or(false) || record.LossFlag == supervision::kLost;
                }
            }
            return lost;
        },
        .supervisedAccounts = [this] {
            std::vector<std::string> accounts;
            for (const supervision::SupervisionRecord& record : m_supervision->records()) {
                if (std::find(accounts.begin(), accounts.end(), record.Account) == accounts.end()) {
                    accounts.push_back(record.Account);
                }
            }
            return accounts;
        },
        .tell = [this](const std::string& text) { showError(text); },
    };
}

bool Desk::FormCloseQuery()
{
    // Fields the operator left mid-way go on record as they stand.
    while (!m_typedFrom.empty()) {
        commitText(m_typedFrom.begin()->first);
    }
    // Closing must never be blocked by a settings store that cannot be written.
    try {
        if (!saveSettings(m_env.settings, m_controls, m_position)) {
            std::fprintf(stderr, "dravnik: the settings could not be saved\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dravnik: the settings could not be saved: %s\n", error.what());
    }
    if (const int count = m_alarms.awaitingCount(); count > 0) {
        m_env.dialogs.message("Чекають підтвердження: " + std::to_string(count) + std::string(kAwaitingAtExit),
                              core::MessageKind::Warning);
    }
    if (!m_env.dialogs.confirm(kExitQuestion)) {
        return false;
    }
    try {
        m_operators.signOut(); // the shift ends with the console
    } catch (const core::FileError& error) {
        std::fprintf(stderr, "dravnik: the sign-out could not be recorded: %s\n", error.what());
    }
    return true;
}

void Desk::showError(const std::string& text)
{
    // A timer keeps ticking while its error box is open; one box at a time.
    if (m_showingError) {
        std::fprintf(stderr, "dravnik: %s\n", text.c_str());
        return;
    }
    m_showingError = true;
    try {
        m_env.dialogs.message(text, core::MessageKind::Error);
    } catch (...) {
        m_showingError = false;
        throw;
    }
    m_showingError = false;
}

void Desk::runAction(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        showError(error.what());
    }
}

core::Control& Desk::reachable(std::string_view name)
{
    core::Control* control = m_controls.find(name);
    if (control == nullptr) {
        throw std::invalid_argument("no control named " + std::string(name));
    }
    if (!control->enabled || !control->visible) {
        throw std::invalid_argument(std::string(name) + " is " + (control->enabled ? "hidden" : "disabled"));
    }
    return *control;
}

void Desk::click(std::string_view control)
{
    const auto action = m_actions.find(control);
    if (action == m_actions.end()) {
        throw std::invalid_argument("nothing to click named " + std::string(control));
    }
    const core::Control& reached = reachable(control);
    gate(clickAction(control), std::string(control) + (reached.caption.empty() ? "" : " (" + reached.caption + ")"));
    runAction(action->second);
}

void Desk::key(std::string_view key)
{
    if (key == "Ctrl+Enter") {
        acknowledgeAll();
        return;
    }
    gate(keyAction(key), std::string(key));
    if (key == "Escape") {
        m_journal.clearList();
    } else if (key == "Ctrl+1") {
        runAction([this] { m_serialReceiver->ButtonStartClick(); });
    } else if (key == "Ctrl+0") {
        runAction([this] { m_serialReceiver->ButtonStopClick(); });
    } else if (key == "Ctrl+T") {
        showCommandGroup();
    } else {
        throw std::invalid_argument("no key action for " + std::string(key));
    }
}

void Desk::setChecked(std::string_view control, bool checked)
{
    core::Control& box = reachable(control);
    if (box.checked != checked) {
        gate(settingAction(control, checked),
             std::string(control) + ": " + (box.checked ? "так" : "ні") + " -> " + (checked ? "так" : "ні"));
    }
    m_controls.setChecked(box, checked);
    if (control == "CB_MqttOn") {
        runAction([this] { m_publisher->switched(); });
    } else if (control == "CB_Sounds") {
        showSoundTrouble();
    }
}

void Desk::setText(std::string_view name, std::string text)
{
    core::Control& control = reachable(name);
    const bool digitsOnly = name == "AdvEditPerHeart" || name == "Edit_AckRepeat" || name == "Edit_MqttPort" ||
                            name == "Edit_SeatGone";
    if (digitsOnly && text.find_first_not_of("0123456789") != std::string::npos) {
        throw std::invalid_argument(std::string(name) + " takes digits only");
    }
    if (control.maxLength > 0) {
        // Count characters, not bytes: the edits hold Ukrainian text too.
        int characters = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > control.maxLength) {
                text.resize(i);
                break;
            }
        }
    }
    if (name == "AboutMemo") {
        // The notes are kept as lines: a table file stores one line per key,
        // and a line break inside one would break the file.
        m_controls.setItems(control, core::splitLines(text));
        return;
    }
    if (const std::optional<GatedAction> gated = settingAction(name, false); gated && text != control.text) {
        try {
            m_operators.check(gated->action, std::string(name));
        } catch (const std::runtime_error& refused) {
            throw OperatorRefused(refused.what());
        }
        // On record once the operator has finished the field.
        m_typedFrom.try_emplace(std::string(name), control.text);
    }
    m_controls.setText(control, std::move(text));
}

void Desk::commitText(std::string_view field)
{
    const auto typed = m_typedFrom.find(field);
    if (typed == m_typedFrom.end()) {
        return;
    }
    // The caller's name may live in the entry about to be erased.
    const std::string name = typed->first;
    const std::string from = typed->second;
    m_typedFrom.erase(typed);
    const core::Control& control = m_controls.at(name);
    const std::optional<GatedAction> gated = settingAction(name, false);
    if (!gated || from == control.text) {
        return;
    }
    try {
        m_operators.record(gated->word, std::string(name) + ": " + valueText(name, from) + " -> " +
                                            valueText(name, control.text));
    } catch (const core::FileError& error) {
        showError(std::string("Зміну не записано в журнал дій: ") + error.what());
    }
}

std::string Desk::valueText(std::string_view control, const std::string& value) const
{
    if (holdsSecret(control)) {
        return value.empty() ? "порожньо" : "приховано";
    }
    return value.empty() ? "порожньо" : "«" + value + "»";
}

void Desk::setItemIndex(std::string_view name, int index)
{
    core::Control& control = reachable(name);
    if (index < -1 || index >= static_cast<int>(control.items.size())) {
        throw std::invalid_argument("no entry " + std::to_string(index) + " in " + std::string(name));
    }
    if (index != control.itemIndex) {
        const auto item = [&control](int at) {
            return at < 0 ? std::string("нічого") : "«" + control.items[static_cast<std::size_t>(at)] + "»";
        };
        gate(settingAction(name, false), std::string(name) + ": " + item(control.itemIndex) + " -> " + item(index));
    }
    m_controls.setItemIndex(control, index);
}

core::AckNote Desk::ackNote(int disposition, std::string comment) const
{
    if (disposition != 0 && !m_operators.dispositions().has(disposition)) {
        throw std::invalid_argument("no disposition " + std::to_string(disposition));
    }
    return {m_operators.operatorName(), disposition, std::move(comment)};
}

std::string Desk::acknowledgeAt(const core::OperatorSession::SignedIn& who, std::string_view journalLine,
                                int disposition, const std::string& comment)
{
    if (disposition != 0 && !m_operators.dispositions().has(disposition)) {
        return "Немає такого рішення: " + std::to_string(disposition);
    }
    const bool all = journalLine.empty();
    if (!all && !m_alarms.waits(journalLine)) {
        return std::string(kNoLongerWaits);
    }
    const core::AckNote note{who.name, disposition, comment};
    try {
        m_operators.permitAs(who, core::OperatorAction::Acknowledge, core::audit_action::kAcknowledge,
                             (all ? "усі, " + std::to_string(m_alarms.awaitingCount()) : core::cp1251ToUtf8(journalLine)) +
                                 ackDetails(note));
        if (all) {
            m_alarms.acknowledgeAll(note);
        } else {
            m_alarms.acknowledgeLine(journalLine, note);
        }
    } catch (const core::FileError& error) {
        return std::string(kAckNotRecorded) + error.what();
    } catch (const std::runtime_error& refused) {
        return refused.what();
    }
    return {};
}

std::string Desk::tickPlanStepAt(const core::OperatorSession::SignedIn& who, std::string_view journalLine, int step,
                                 const std::string& where)
{
    const std::optional<core::AlarmPlan> plan = core::alarmPlanOf(m_cards, journalLine);
    if (!plan || !m_alarms.waits(journalLine)) {
        return std::string(kNoLongerWaits);
    }
    if (step < 1 || step > static_cast<int>(plan->steps.size())) {
        return "У плані немає кроку " + std::to_string(step);
    }
    try {
        m_operators.permitAs(who, core::OperatorAction::Acknowledge, core::audit_action::kPlanStep,
                             core::cp1251ToUtf8(std::string(journalLine)) + "; " + std::to_string(step) + ". " +
                                 plan->steps[static_cast<std::size_t>(step) - 1] + "; " + where);
    } catch (const std::runtime_error& refused) {
        return refused.what();
    }
    m_alarms.keepStepsInComments(!m_operators.operatorsDefined());
    m_alarms.tickStepOf(journalLine, step);
    return {};
}

std::string Desk::cardForSeat(const std::string& object, std::string_view journalLine, QJsonObject& card) const
{
    std::string account = object;
    if (!journalLine.empty()) {
        const std::optional<core::AlarmPlan> plan = core::alarmPlanOf(m_cards, journalLine);
        if (!plan || !m_alarms.waits(journalLine)) {
            return std::string(kNoLongerWaits);
        }
        account = plan->account;
        card.insert(QStringLiteral("plan"), alarmPlanJson(*plan, m_alarms.stepsDoneOf(journalLine)));
    }
    const core::ObjectCard* found = m_cards.find(account);
    card.insert(QStringLiteral("object"), QString::fromStdString(account));
    card.insert(QStringLiteral("card"), found != nullptr ? cardJson(*found) : QJsonObject());
    return {};
}

bool Desk::acknowledgeRow(int row, int disposition, std::string comment)
{
    const std::string line = m_alarms.waitingLine(row);
    if (line.empty()) {
        return false;
    }
    const core::AckNote note = ackNote(disposition, std::move(comment));
    gate(GatedAction{core::OperatorAction::Acknowledge, core::audit_action::kAcknowledge},
         core::cp1251ToUtf8(line) + ackDetails(note));
    acknowledge([this, row, &note] { m_alarms.acknowledgeRow(row, note); });
    return true;
}

bool Desk::acknowledgeRow(int row)
{
    const std::string line = m_alarms.waitingLine(row);
    if (line.empty()) {
        return false;
    }
    if (!m_operators.operatorsDefined()) {
        return acknowledgeRow(row, 0, {});
    }
    const auto choice = m_env.dialogs.chooseAcknowledgement(core::cp1251ToUtf8(line), m_operators.dispositions().texts());
    return !choice || acknowledgeRow(row, choice->disposition, choice->comment);
}

void Desk::acknowledgeAll()
{
    const int count = m_alarms.awaitingCount();
    if (!m_operators.operatorsDefined() || count == 0) {
        acknowledgeAll(0, {});
        return;
    }
    const auto choice = m_env.dialogs.chooseAcknowledgement("Усі тривоги, що чекають: " + std::to_string(count),
                                                            m_operators.dispositions().texts());
    if (choice) {
        acknowledgeAll(choice->disposition, choice->comment);
    }
}

void Desk::acknowledgeAll(int disposition, std::string comment)
{
    const core::AckNote note = ackNote(disposition, std::move(comment));
    if (const int count = m_alarms.awaitingCount(); count > 0) {
        gate(GatedAction{core::OperatorAction::Acknowledge, core::audit_action::kAcknowledge},
             "усі, " + std::to_string(count) + ackDetails(note));
    }
    acknowledge([this, &note] { m_alarms.acknowledgeAll(note); });
}

std::optional<core::AlarmPlan> Desk::planOf(int row) const
{
    const std::string line = m_alarms.waitingLine(row);
    return line.empty() ? std::nullopt : core::alarmPlanOf(m_cards, line);
}

void Desk::tickPlanStep(int row, int step)
{
    const std::optional<core::AlarmPlan> plan = planOf(row);
    if (!plan) {
        throw std::invalid_argument("row " + std::to_string(row) + " waits for no acknowledgement");
    }
    if (step < 1 || step > static_cast<int>(plan->steps.size())) {
        throw std::invalid_argument("the plan of row " + std::to_string(row) + " has no step " + std::to_string(step));
    }
    gate(GatedAction{core::OperatorAction::Acknowledge, core::audit_action::kPlanStep},
         core::cp1251ToUtf8(m_alarms.waitingLine(row)) + "; " + std::to_string(step) + ". " +
             plan->steps[static_cast<std::size_t>(step) - 1]);
    m_alarms.keepStepsInComments(!m_operators.operatorsDefined());
    m_alarms.tickStep(row, step);
}

std::string Desk::cardText(std::string_view account) const
{
    const std::filesystem::path file = m_cards.fileOf(account);
    std::error_code missing;
    if (std::filesystem::exists(file, missing)) {
        return core::readWholeFile(file);
    }
    core::ObjectCard card;
    card.address = core::cp1251ToUtf8(m_objects.FindObjectAddress(account));
    for (const auto& [number, drafted] : core::draftCards(m_objects.file().text())) {
        if (core::cardNumber(number) == core::cardNumber(account)) {
            card = drafted;
        }
    }
    return core::writeObjectCard(card);
}

void Desk::saveCard(std::string_view account, const std::string& text)
{
    const core::CardReading reading = core::readObjectCard(text);
    if (!reading.problems.empty()) {
        std::string problems;
        for (const std::string& problem : reading.problems) {
            problems += "\n" + problem;
        }
        throw std::invalid_argument("Картку не збережено, її рядки не читаються:" + problems);
    }
    gate(GatedAction{core::OperatorAction::EditObjectData, core::audit_action::kCardSaved}, std::string(account));
    std::filesystem::create_directories(m_cards.folder());
    core::replaceFileDurably(m_cards.fileOf(account), text);
    m_cards.secondPassed();
}

std::string Desk::ackDetails(const core::AckNote& note) const
{
    std::string details;
    if (note.disposition != 0) {
        details += "; " + std::to_string(note.disposition) + " " + std::string(m_operators.dispositions().text(note.disposition));
    }
    if (!note.comment.empty()) {
        details += "; " + note.comment;
    }
    return details;
}

void Desk::gate(const std::optional<GatedAction>& gated, const std::string& details)
{
    if (!gated) {
        return;
    }
    try {
        m_operators.permit(gated->action, gated->word, details);
    } catch (const core::FileError& error) {
        throw OperatorRefused(std::string("Дію не записано в журнал дій, її не виконано: ") + error.what());
    } catch (const std::runtime_error& refused) {
        throw OperatorRefused(refused.what());
    }
}

void Desk::permit(core::OperatorAction action, std::string_view word, const std::string& details)
{
    gate(GatedAction{action, word}, details);
}

void Desk::check(core::OperatorAction action, const std::string& details)
{
    try {
        m_operators.check(action, details);
    } catch (const std::runtime_error& refused) {
        throw OperatorRefused(refused.what());
    }
}

void Desk::signIn(const std::string& name, std::string password, std::function<void(const std::string&)> done)
{
    m_operators.signIn(name, std::move(password), m_alarms.awaitingCount(), std::move(done));
}

void Desk::runInBackground(std::function<void()> work, std::function<void()> done)
{
    // Password work is memory-hard: off the desk's thread, so panels are answered meanwhile.
    m_passwordWork = std::jthread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        QMetaObject::invokeMethod(&m_context, std::move(done), Qt::QueuedConnection);
    });
}

void Desk::hashPassword(std::string password, std::function<void(const std::string& hash)> done)
{
    auto hash = std::make_shared<std::string>();
    auto secret = std::make_shared<std::string>(std::move(password));
    runInBackground(
        [hash, secret] {
            *hash = core::hashPassword(*secret);
            core::forgetPassword(*secret);
        },
        [hash, done = std::move(done)] { done(*hash); });
}

void Desk::signOut()
{
    try {
        m_operators.signOut();
    } catch (const core::FileError& error) {
        throw OperatorRefused(std::string("Вихід не записано в журнал дій: ") + error.what());
    }
}

void Desk::acknowledge(const std::function<void()>& action)
{
    runAction([&action] {
        try {
            action();
        } catch (const core::FileError& error) {
            throw core::FileError(std::string(kAckNotRecorded) + error.what());
        }
    });
}

void Desk::tellAwaitingStay()
{
    // Replacing the rows must not look like acknowledging them.
    if (const int count = m_alarms.awaitingCount(); count > 0) {
        m_env.dialogs.message("Чекають підтвердження: " + std::to_string(count) + std::string(kAwaitingStay),
                              core::MessageKind::Warning);
    }
}

void Desk::showCommandGroup()
{
    m_controls.setVisible(m_controls.at("sGroupBox_ArmDi__"), true);
    for (const receivers::OneShotCommand& command : receivers::kCommands) {
        m_controls.setVisible(m_controls.at(command.checkBox), true);
        m_controls.setVisible(m_controls.at(command.edit), true);
    }
}

void Desk::toggleSettingsPanel()
{
    core::Control& panel = m_controls.at("sGroupBoxTunes");
    m_controls.setVisible(panel, !panel.visible);
}

void Desk::openDeviceManager()
{
    m_sounds.play(core::Sound::Information);
    if (m_env.openDeviceManager) {
        m_env.openDeviceManager();
    }
}

} // namespace dravnik::app

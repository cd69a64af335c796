#include "app/desk.h"

#include "app/open_secrets.h"
#include "app/table_layout.h"
#include "app/window_controls.h"
#include "core/cp1251.h"
#include "core/decoder_controls.h"
#include "core/serial_port.h"
#include "core/text_lines.h"
#include "receivers/serial_port_names.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QTimer>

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
      m_commands(m_controls, m_decoder, m_env.dialogs),
      m_heartbeatTimer(retransmit::Retransmitter::kFirstHeartbeatMilliseconds,
                       [this] { runAction([this] { m_retransmitter->TimerHeartbeatTimer(); }); }),
      m_saveHistoryTimer(1000,
                         [this] {
                             m_tick->TimerSaveHistoryTimer();
                             m_alarms.second();
                         }),
      m_retTimer(retransmit::Retransmitter::kTickMilliseconds,
                 [this] { runAction([this] { m_retransmitter->Timer_RetTimer(); }); })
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
        {"sButton_OpenTests", [this] { m_supervision->sButton_OpenTestsClick(); }},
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
    m_warnings.set(kObjectFileSlot, core::unreadableText(m_objects.file()));
    prepareEventTable(m_table);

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
    return [this](int delay, std::function<void()> task) {
        QTimer::singleShot(delay, Qt::PreciseTimer, &m_context, std::move(task));
    };
}

mqtt::PublisherPeers Desk::publisherPeers()
{
    return {
        .address = [this](std::string_view account) { return core::cp1251ToUtf8(m_objects.FindObjectAddress(account)); },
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
    // Closing must never be blocked by a settings store that cannot be written.
    try {
        if (!saveSettings(m_env.settings, m_controls, m_position)) {
            std::fprintf(stderr, "dravnik: the settings could not be saved\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dravnik: the settings could not be saved: %s\n", error.what());
    }
    return m_env.dialogs.confirm(kExitQuestion);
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
    reachable(control);
    runAction(action->second);
}

void Desk::key(std::string_view key)
{
    if (key == "Escape") {
        m_journal.clearList();
    } else if (key == "Ctrl+1") {
        runAction([this] { m_serialReceiver->ButtonStartClick(); });
    } else if (key == "Ctrl+0") {
        runAction([this] { m_serialReceiver->ButtonStopClick(); });
    } else if (key == "Ctrl+T") {
        showCommandGroup();
    } else if (key == "Ctrl+Enter") {
        acknowledgeAll();
    } else {
        throw std::invalid_argument("no key action for " + std::string(key));
    }
}

void Desk::setChecked(std::string_view control, bool checked)
{
    m_controls.setChecked(reachable(control), checked);
    if (control == "CB_MqttOn") {
        runAction([this] { m_publisher->switched(); });
    }
}

void Desk::setText(std::string_view name, std::string text)
{
    core::Control& control = reachable(name);
    const bool digitsOnly = name == "AdvEditPerHeart" || name == "Edit_AckRepeat" || name == "Edit_MqttPort";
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
    m_controls.setText(control, std::move(text));
}

void Desk::setItemIndex(std::string_view name, int index)
{
    core::Control& control = reachable(name);
    if (index < -1 || index >= static_cast<int>(control.items.size())) {
        throw std::invalid_argument("no entry " + std::to_string(index) + " in " + std::string(name));
    }
    m_controls.setItemIndex(control, index);
}

bool Desk::acknowledgeRow(int row)
{
    if (row < 1 || row >= m_table.rowCount() || m_table.awaiting(row) == 0) {
        return false;
    }
    acknowledge([this, row] { m_alarms.acknowledgeRow(row); });
    return true;
}

void Desk::acknowledgeAll()
{
    acknowledge([this] { m_alarms.acknowledgeAll(); });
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
    for (const receivers::CommandSpec& command : receivers::kCommands) {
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

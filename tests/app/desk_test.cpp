#include "app/desk.h"
#include "support/event_loop_wait.h"
#include "support/fakes.h"
#include "support/free_ports.h"
#include "support/temp_dir.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <variant>

using namespace dravnik;
using dravnik::testing::FakeClock;
using dravnik::testing::FakeDialogs;
using dravnik::testing::RecordingSounds;
using dravnik::testing::TempDir;

namespace {

// Settings kept in memory with their types, like the registry keeps them.
class MemorySettings final : public app::SettingsStore {
public:
    using Value = std::variant<std::string, int, bool>;
    std::map<std::string, Value, std::less<>> values;
    bool writable = true;

    std::optional<std::string> readString(std::string_view name) override { return read<std::string>(name); }
    std::optional<int> readInteger(std::string_view name) override { return read<int>(name); }
    std::optional<bool> readBoolean(std::string_view name) override { return read<bool>(name); }
    void writeString(std::string_view name, std::string_view value) override { values[std::string(name)] = std::string(value); }
    void writeInteger(std::string_view name, int value) override { values[std::string(name)] = value; }
    void writeBoolean(std::string_view name, bool value) override { values[std::string(name)] = value; }
    bool flush() override { return writable; }

private:
    template <typename T>
    std::optional<T> read(std::string_view name)
    {
        const auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<T>(it->second)) {
            return std::nullopt;
        }
        return std::get<T>(it->second);
    }
};

class DeskTest : public ::testing::Test {
protected:
    DeskTest() : m_previous(std::filesystem::current_path())
    {
        dir.write("events.txt", "");
        dir.write("Objects.txt", "");
        std::filesystem::current_path(dir.path());
    }
    ~DeskTest() override { std::filesystem::current_path(m_previous); }

    app::Desk& start(std::vector<std::string> ports = {})
    {
        desk = std::make_unique<app::Desk>(app::Desk::Environment{clock, dialogs, sounds, settings, std::move(ports),
                                                                  dir.path(), {}});
        desk->FormCreate();
        return *desk;
    }
    const core::Control& control(const char* name) { return desk->controls().at(name); }

    // Starts with the servers listening on loopback, as an auto-connect does.
    void startServing()
    {
        port = dravnik::testing::freeTcpPort();
        settings.values.insert({{"AdvMaskEdit_IP_ADR.Text", std::string("127.0.0.1")},
                                {"AdvEdit_PortServer.Text", std::to_string(port)},
                                {"EDIT_PORT_UDP.Text", std::to_string(dravnik::testing::freeUdpPort())},
                                {"EDIT_PORT_DC09.Text", std::to_string(dravnik::testing::freeTcpAndUdpPort())},
                                {"CB_CON_TCP.Checked", true}});
        start();
    }

    // A panel sends one report and waits for the acknowledgement.
    void report(const char* line)
    {
        QTcpSocket panel;
        panel.connectToHost(QHostAddress::LocalHost, port);
        panel.write(line, 21);
        ASSERT_TRUE(dravnik::testing::waitFor([&panel] { return panel.bytesAvailable() > 0; }));
        ASSERT_EQ(panel.readAll(), QByteArray("\x06"));
    }

    void advance(int seconds)
    {
        clock.time.second += seconds; // tests stay within the minute
        desk->alarms().second();      // the one-second tick's part
    }

    quint16 port = 0;

    TempDir dir;
    FakeClock clock;
    FakeDialogs dialogs;
    RecordingSounds sounds;
    MemorySettings settings;
    std::unique_ptr<app::Desk> desk;

private:
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(DeskTest, FirstStartHasTheDefaultOfEveryPersistedValue)
{
    start({"/dev/ttyFAKE1", "/dev/ttyFAKE0"});
    EXPECT_EQ(control("AdvMaskEdit_IP_ADR").text, "0.0.0.0");
    EXPECT_EQ(control("AdvEdit_PortServer").text, "5555");
    EXPECT_EQ(control("EDIT_PORT_UDP").text, "9999");
    EXPECT_EQ(control("EDIT_PORT_DC09").text, "50001");
    EXPECT_EQ(control("AdvEditPerHeart").text, "11234");
    for (const char* list : {"cbPort", "cbRetPort"}) {
        EXPECT_EQ(control(list).itemIndex, 0) << list;
        EXPECT_EQ(control(list).items.front(), "/dev/ttyFAKE0") << list; // sorted
    }
    for (const char* list : {"cbBaudRate", "cbRetBaudRate"}) {
        EXPECT_EQ(control(list).items.at(static_cast<std::size_t>(control(list).itemIndex)), "115200") << list;
    }
    for (const char* box : {"CB_ALARMS", "CB_SUPERVISORY", "CB_TROUBLES", "CB_OPEN_CLOSE", "CB_BYPASSES_DISABLES",
                            "CB_Sounds", "CB_Scroll"}) {
        EXPECT_TRUE(control(box).checked) << box;
    }
    for (const char* box : {"CB_TEST_MISC", "CB_RetNotTests", "sCheckHeartEn", "CB_CON_TCP", "CB_CON_COM", "CB_CON_RET"}) {
        EXPECT_FALSE(control(box).checked) << box;
    }
    EXPECT_TRUE(control("CB_AlarmAck").checked);
    EXPECT_EQ(control("Edit_AckRepeat").text, "10");
    EXPECT_EQ(desk->position().left, 477);
    EXPECT_EQ(desk->position().top, 179);
    EXPECT_FALSE(desk->position().known);
    EXPECT_FALSE(desk->startsInTray());
    EXPECT_TRUE(dialogs.messages.empty());

    // The table: header texts and one empty row.
    EXPECT_EQ(desk->table().rowCount(), 2);
    EXPECT_EQ(desk->table().cell(0, 2), "Об`єкт");
    EXPECT_EQ(desk->table().cell(0, 6), std::string(22, ' ') + "Адреса");
    EXPECT_EQ(desk->table().columnWidth(3), 260);
}

TEST_F(DeskTest, StoredValuesAreRestoredAndBadOnesSkipped)
{
    settings.values = {
        {"AdvEdit_PortServer.Text", std::string("7000")},
        {"cbPort.ItemIndex", 5},           // beyond the list
        {"cbRetPort.ItemIndex", -1},       // no selection at the last exit
        {"cbBaudRate.ItemIndex", 0},
        {"CB_TEST_MISC.Checked", true},
        {"CB_ALARMS.Checked", std::string("no")}, // wrong type: skipped
        {"EDIT_PORT_UDP.Text", 12},               // wrong type: skipped
        {"MainForm.Left", 10},
    };
    start({"/dev/ttyFAKE0"});
    EXPECT_EQ(control("AdvEdit_PortServer").text, "7000");
    EXPECT_EQ(control("cbPort").itemIndex, -1);
    EXPECT_EQ(control("cbRetPort").itemIndex, -1);
    EXPECT_EQ(control("cbBaudRate").itemIndex, 0);
    EXPECT_TRUE(control("CB_TEST_MISC").checked);
    EXPECT_TRUE(control("CB_ALARMS").checked);
    EXPECT_EQ(control("EDIT_PORT_UDP").text, "9999");
    EXPECT_EQ(desk->position().left, 10);
    EXPECT_EQ(desk->position().top, 179);
}

TEST_F(DeskTest, AutomaticConnectionStartsTheServersAndHidesInTheTray)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    // TCP and UDP ports of one number do not collide.
    settings.values = {{"AdvMaskEdit_IP_ADR.Text", std::string("127.0.0.1")},
                       {"AdvEdit_PortServer.Text", std::to_string(port)},
                       {"EDIT_PORT_UDP.Text", std::to_string(port)},
                       {"EDIT_PORT_DC09.Text", std::to_string(dravnik::testing::freeTcpAndUdpPort())},
                       {"CB_CON_TCP.Checked", true}};
    start();
    EXPECT_FALSE(control("ButtonConnect").enabled);
    EXPECT_TRUE(desk->startsInTray());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DeskTest, AFailedAutomaticConnectionSaysSoOnceAndSkipsTheRest)
{
    settings.values = {{"CB_CON_COM.Checked", true}, {"CB_CON_RET.Checked", true}};
    start(); // no serial port to open
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].text, "Не вийшло автоматично підключитися! Перевірте порти!");
    EXPECT_TRUE(control("RetButtonStart").enabled); // the retransmitter was not tried
    EXPECT_FALSE(desk->startsInTray());
}

TEST_F(DeskTest, ClosingWritesEverySettingEvenWhenTheAnswerIsNo)
{
    start();
    desk->setChecked("CB_Sounds", false);
    dialogs.answers = {false};
    EXPECT_FALSE(desk->FormCloseQuery());
    EXPECT_EQ(settings.values.size(), app::kPersistedSettings.size());
    EXPECT_EQ(std::get<bool>(settings.values.at("CB_Sounds.Checked")), false);
    EXPECT_EQ(dialogs.confirmations.back(), "Дійсно бажаєте вийти ?");

    settings.writable = false; // a store that fails never keeps the operator from closing
    EXPECT_TRUE(desk->FormCloseQuery());
}

TEST_F(DeskTest, KeysAndPanelToggles)
{
    dir.write("events.txt", "a\r\nb\r\n");
    start();
    desk->key("Escape");
    EXPECT_TRUE(desk->journal().lines().empty());
    EXPECT_EQ(desk->journal().JournalLineCount(), 2);

    EXPECT_FALSE(control("sCheckBox_Arm").visible);
    EXPECT_THROW(desk->setChecked("sCheckBox_Arm", true), std::invalid_argument);
    desk->key("Ctrl+T");
    desk->key("Ctrl+T");
    EXPECT_TRUE(control("sGroupBox_ArmDi__").visible);
    EXPECT_TRUE(control("Edit_VirtKl1off").visible);

    desk->click("sButton1");
    EXPECT_FALSE(control("sGroupBoxTunes").visible);
    desk->click("sButton1");
    EXPECT_TRUE(control("sGroupBoxTunes").visible);

    // Ctrl+0 runs the receiver's stop even while its button is disabled; with
    // no port to open that ends in the port's error, shown to the operator.
    desk->key("Ctrl+0");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().kind, core::MessageKind::Error);
}

TEST_F(DeskTest, AlarmsWaitForTheOperatorThroughClearingOpeningAndEscape)
{
    startServing();
    report("5010 185555E13001003\x14"); // 18:30:05, row 1
    report("5010 185555E30101004\x14"); // row 2
    report("5010 185555R13001003\x14"); // a restore never waits
    EXPECT_EQ(desk->alarms().awaitingCount(), 2);
    EXPECT_NE(desk->table().awaiting(1), 0U);
    EXPECT_EQ(desk->table().awaiting(3), 0U);
    EXPECT_EQ(desk->statusBar().panel(4), "Чекають підтвердження: 2");
    EXPECT_TRUE(control("BT_AckAll").enabled);

    sounds.played.clear();
    advance(10);
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::AlarmWave});

    EXPECT_TRUE(desk->acknowledgeRow(1)); // 18:30:15
    EXPECT_FALSE(desk->acknowledgeRow(1));
    EXPECT_FALSE(desk->acknowledgeRow(3));

    // None of these acknowledges: the trouble stays counted and calls on.
    desk->key("Escape");
    dialogs.fileAnswers = {(dir / "t.dvk").string()};
    desk->click("BT_Save");
    dialogs.answers = {true};
    desk->click("BT_Clear"); // its offer to save cancelled
    EXPECT_EQ(desk->table().rowCount(), 2);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text,
              "Чекають підтвердження: 1. Якщо продовжити, їхні рядки зникнуть з таблиці, а тривоги чекатимуть далі "
              "(Підтвердити все, Ctrl+Enter).");
    dialogs.fileAnswers = {(dir / "t.dvk").string()};
    desk->click("BT_Open");
    EXPECT_EQ(desk->table().rowCount(), 5);
    EXPECT_EQ(desk->alarms().awaitingCount(), 1);
    EXPECT_EQ(desk->table().awaiting(2), 0U); // a reopened row is a text, not the alarm
    EXPECT_EQ(desk->statusBar().panel(4), "Чекають підтвердження: 1");
    sounds.played.clear();
    advance(10);
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::FaultWave});

    desk->key("Ctrl+Enter"); // 18:30:25
    EXPECT_EQ(desk->alarms().awaitingCount(), 0);
    EXPECT_EQ(desk->statusBar().panel(4), "");
    EXPECT_FALSE(control("BT_AckAll").enabled);
    EXPECT_THROW(desk->click("BT_AckAll"), std::invalid_argument);
    EXPECT_EQ(dir.read("Acks.txt"), "09.12.25 18:30:15 09.12.25 18:30:05 TCP: 5555->E130->01->003 10\r\n"
                                    "09.12.25 18:30:25 09.12.25 18:30:05 TCP: 5555->E301->01->004 20\r\n");
    // The journal and what the station is sent are as they always were.
    EXPECT_EQ(dir.read("events.txt"), "09.12.25 18:30:05 TCP: 5555->E130->01->003\r\n"
                                      "09.12.25 18:30:05 TCP: 5555->E301->01->004\r\n"
                                      "09.12.25 18:30:05 TCP: 5555->R130->01->003\r\n");
}

TEST_F(DeskTest, WithAcknowledgementOffAlarmsAreShownAsBefore)
{
    settings.values = {{"CB_AlarmAck.Checked", false}, {"Edit_AckRepeat.Text", std::string("5")}};
    startServing();
    EXPECT_FALSE(control("CB_AlarmAck").checked);
    report("5010 185555E13001003\x14");
    EXPECT_EQ(desk->alarms().awaitingCount(), 0);
    EXPECT_EQ(desk->table().colour(1), core::RowColour::Red);
    sounds.played.clear();
    advance(30);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Acks.txt"));
}

TEST_F(DeskTest, AnAcknowledgementThatCannotBeRecordedIsShownAndTheAlarmWaitsOn)
{
    std::filesystem::create_directory(dir / "Acks.txt");
    startServing();
    report("5010 185555E13001003\x14");
    EXPECT_TRUE(desk->acknowledgeRow(1));
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].text.rfind(std::string(app::kAckNotRecorded), 0), 0U) << dialogs.messages[0].text;
    EXPECT_EQ(dialogs.messages[0].kind, core::MessageKind::Error);
    EXPECT_EQ(desk->alarms().awaitingCount(), 1);
    EXPECT_NE(desk->table().awaiting(1), 0U);
}

TEST_F(DeskTest, ClosingWithAlarmsWaitingSaysTheyWillWaitAgainBeforeTheQuestion)
{
    startServing();
    report("5010 185555E13001003\x14");
    dialogs.answers = {false};
    EXPECT_FALSE(desk->FormCloseQuery());
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text, "Чекають підтвердження: 1. Вони чекатимуть знову після наступного запуску.");
    EXPECT_EQ(dialogs.confirmations.back(), "Дійсно бажаєте вийти ?");
}

TEST_F(DeskTest, SoundsThatCannotPlayAreAWarningWhileSoundsAreOn)
{
    sounds.troubleText = "Звуки не відтворюються: немає звукового пристрою";
    start();
    const auto warning = [this] { return desk->statusBar().panel(core::StatusWarnings::kPanel); };
    EXPECT_EQ(warning(), sounds.troubleText);
    desk->setChecked("CB_Sounds", false); // silence asked for is no fault
    EXPECT_EQ(warning(), "");
    desk->setChecked("CB_Sounds", true);
    sounds.troubleText.clear(); // a device plugged in
    sounds.troubleChanged();
    EXPECT_EQ(warning(), "");
}

TEST_F(DeskTest, TheSoundsBoxSilencesEverySoundNotOnlyTheEvents)
{
    start();
    desk->click("Label1");
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::Information});
    desk->setChecked("CB_Sounds", false);
    desk->click("Label1");
    std::filesystem::remove("Objects.txt");
    desk->click("sButton_OpenTests"); // the question sound of a missing object file
    EXPECT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::Information});
}

TEST_F(DeskTest, TheRepeatPeriodTakesDigitsOnlyAndPersists)
{
    start();
    EXPECT_THROW(desk->setText("Edit_AckRepeat", "1a"), std::invalid_argument);
    desk->setText("Edit_AckRepeat", "123456"); // four characters at most
    EXPECT_EQ(control("Edit_AckRepeat").text, "1234");
    desk->setChecked("CB_AlarmAck", false);
    desk->FormCloseQuery();
    EXPECT_EQ(std::get<std::string>(settings.values.at("Edit_AckRepeat.Text")), "1234");
    EXPECT_EQ(std::get<bool>(settings.values.at("CB_AlarmAck.Checked")), false);
}

TEST_F(DeskTest, AMissingJournalIsFlaggedAtStart)
{
    std::filesystem::remove("events.txt");
    start();
    EXPECT_EQ(desk->statusBar().panel(3), "Журнал недоступний!");
}

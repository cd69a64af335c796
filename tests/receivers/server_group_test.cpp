#include "network_fixture.h"
#include "receivers/local_addresses.h"
#include "receivers/server_group.h"
#include "road_fixture.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;
using core::MessageKind;
using dravnik::testing::PanelClient;
using dravnik::testing::waitFor;

namespace {

const QByteArray kReport = "5010 180012E13001005\x14";
const QByteArray kEvent = dravnik::testing::bytesOf(dravnik::testing::kEventDatagram);

class ServerGroupTest : public dravnik::testing::RoadFixture, public ::testing::Test {
protected:
    ServerGroupTest() { configure("127.0.0.1", dravnik::testing::freeTcpPort(), dravnik::testing::freeUdpPort()); }

    void configure(const std::string& address, quint16 tcpPort, quint16 udpPort)
    {
        setText("AdvMaskEdit_IP_ADR", address);
        setText("AdvEdit_PortServer", std::to_string(tcpPort));
        setText("EDIT_PORT_UDP", std::to_string(udpPort));
        setText("EDIT_PORT_DC09", std::to_string(dravnik::testing::freeTcpAndUdpPort()));
    }
    void setText(const char* name, const std::string& text) { controls.setText(controls.at(name), text); }
    quint16 port(const char* name) const { return static_cast<quint16>(std::stoi(controls.at(name).text)); }

    // Which of the group's controls are enabled, in the order of the form.
    std::string enabledControls() const
    {
        std::string enabled;
        for (const char* name :
             {"AdvMaskEdit_IP_ADR", "AdvEdit_PortServer", "EDIT_PORT_UDP", "EDIT_PORT_DC09", "EDIT_SOURCE_CAP",
              "ButtonConnect", "ButtonDisconnect"}) {
            enabled += controls.at(name).enabled ? '1' : '0';
        }
        return enabled;
    }
    static constexpr const char* kStopped = "1111110";
    static constexpr const char* kRunning = "0000001";

    // Connects on ports that were free a moment ago; another test process may
    // have taken one in between, so a port in use means: pick again.
    void connectOnFreePorts(const std::string& address = "127.0.0.1")
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            configure(address, dravnik::testing::freeTcpPort(), dravnik::testing::freeUdpPort());
            if (connectError() != "Could not bind socket. Address and port are already in use.") {
                return;
            }
            group.StopServers();
        }
    }

    std::string connectError()
    {
        try {
            group.ButtonConnectClick();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "connected";
    }

    QByteArray udpAnswer()
    {
        QUdpSocket panel;
        panel.bind(QHostAddress::LocalHost, 0);
        panel.writeDatagram(kEvent, QHostAddress::LocalHost, port("EDIT_PORT_UDP"));
        if (!waitFor([&] { return panel.hasPendingDatagrams(); })) {
            return "no answer";
        }
        return panel.receiveDatagram().data();
    }

    std::unique_ptr<PanelClient> connectPanel()
    {
        auto panel = std::make_unique<PanelClient>(port("AdvEdit_PortServer"));
        EXPECT_TRUE(panel->waitConnected());
        return panel;
    }

    // The group's controls join the road's before the group looks them up.
    bool groupControlsDefined = (receivers::ServerGroup::defineControls(controls), true);
    core::StatusWarnings warnings{status};
    receivers::SenderGate gate{warnings, dir / "Allowed.txt"};
    receivers::SiaKeyFile keys{warnings, dir / "SiaKeys.txt"};
    receivers::ServerGroup group{controls, road, gate, keys, warnings, dialogs, sounds};
};

} // namespace

TEST_F(ServerGroupTest, TheGroupStartsStoppedWithItsCaptionsAndDefaults)
{
    core::ControlSet fresh;
    receivers::ServerGroup::defineControls(fresh);
    std::vector<std::string> seen;
    for (const core::Control* control : fresh.all()) {
        seen.push_back(control->name + '|' + control->caption + '|' + control->hint + '|' + control->text + '|' +
                       (control->checked ? '1' : '0') + (control->enabled ? '1' : '0'));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "CB_CON_TCP|A|Автоматично підключити канал при старті програми||01",
                        "LabelAdrIp|Адреса:|Натисність для показу адреси комп'ютера||01",
                        "AdvMaskEdit_IP_ADR|||0.0.0.0|01",
                        "LabelPort|TCP порт:|||01",
                        "AdvEdit_PortServer|||5555|01",
                        "Label3|UDP порт:|||01",
                        "EDIT_PORT_UDP|||9999|01",
                        "LabelPortDc09|DC-09 порт:|TCP і UDP для комунікаторів SIA DC-09||01",
                        "EDIT_PORT_DC09|||50001|01",
                        "LabelSourceCap|З'єднань з адреси:|Найбільше відкритих з'єднань з однієї адреси на порт; за NAT "
                        "з багатьма панелями — більше||01",
                        "EDIT_SOURCE_CAP|||20|01",
                        "ButtonConnect|Підключити|||01",
                        "ButtonDisconnect|Відключити|||00",
                    }));
}

TEST_F(ServerGroupTest, ConnectAndDisconnectRunBothServersFromTheCurrentSettings)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        sounds.played.clear();
        dialogs.messages.clear();

        connectOnFreePorts("0.0.0.0");
        EXPECT_EQ(enabledControls(), kRunning);
        EXPECT_EQ(sounds.played.back(), core::Sound::Question);
        auto panel = connectPanel();
        panel->send(kReport);
        EXPECT_EQ(panel->receive(1), QByteArray("\x06")) << cycle;
        EXPECT_EQ(udpAnswer(), "OK") << cycle;

        group.ButtonDisconnectClick();
        EXPECT_EQ(enabledControls(), kStopped);
        EXPECT_EQ(sounds.played.back(), core::Sound::Exclamation);
        ASSERT_EQ(dialogs.messages.size(), 1U) << "no warning while the last count was 0";
        EXPECT_EQ(dialogs.messages[0].text, "Сервер відключено!");
        EXPECT_EQ(dialogs.messages[0].kind, MessageKind::Information);
        EXPECT_TRUE(panel->waitClosed());
        EXPECT_FALSE(group.tcp().isListening());
        EXPECT_FALSE(group.udp().isBound());
    }
}

TEST_F(ServerGroupTest, DisconnectWarnsFirstWhileConnectionsWereCounted)
{
    connectOnFreePorts();
    auto panel = connectPanel();
    ASSERT_TRUE(waitFor([&] { return group.refreshConnectionCount() == 1; }));
    EXPECT_EQ(group.ConnectionCount(), 1);

    group.ButtonDisconnectClick();

    ASSERT_EQ(dialogs.messages.size(), 2U);
    EXPECT_EQ(dialogs.messages[0].text, "Очікуйте!\r\n(залежить від кількості зєднань)");
    EXPECT_EQ(dialogs.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(dialogs.messages[1].text, "Сервер відключено!");
    EXPECT_TRUE(panel->waitClosed());
    EXPECT_EQ(group.ConnectionCount(), 1) << "only the tick counts";
}

TEST_F(ServerGroupTest, BadSettingsStopTheConnectWithTheOperatorsMessage)
{
    struct Case {
        const char* address;
        const char* tcpPort;
        const char* udpPort;
        const char* message;
        bool tcpRuns; // the steps before the failing one stay done
    };
    const Case cases[] = {
        {"127.0.0.1", "55x5", "", "'55x5' is not a valid integer value", false},
        {"127.0.0.1", "70000", "", "Недопустимий номер порту: 70000 (дозволено від 1 до 65535)", false},
        {"127.0.0.1", "0", "", "Недопустимий номер порту: 0 (дозволено від 1 до 65535)", false},
        {"127.0.1", "", "", "'127.0.1' is not a valid integer value", false},
        {"127.0.0.x", "", "", "'x' is not a valid integer value", false},
        {"192.0.2.1", "", "", "The address is not available", false}, // not this computer's
        {"127.0.0.1", "", "", "'' is not a valid integer value", true},
        {"127.0.0.1", "", "99999", "Недопустимий номер порту: 99999 (дозволено від 1 до 65535)", true},
    };
    for (const Case& c : cases) {
        configure(c.address, dravnik::testing::freeTcpPort(), dravnik::testing::freeUdpPort());
        if (*c.tcpPort != '\0') {
            setText("AdvEdit_PortServer", c.tcpPort);
        }
        if (c.tcpRuns) {
            setText("EDIT_PORT_UDP", c.udpPort);
        }
        sounds.played.clear();

        EXPECT_EQ(connectError(), c.message) << c.address << ' ' << c.tcpPort << ' ' << c.udpPort;
        EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::Question});
        EXPECT_EQ(enabledControls(), kStopped) << c.message;
        EXPECT_EQ(group.tcp().isListening(), c.tcpRuns) << c.message;
        EXPECT_FALSE(group.udp().isBound());
        group.StopServers();
    }
}

TEST_F(ServerGroupTest, TheCapPerAddressIsCheckedBeforeAnyServerStarts)
{
    for (const auto& [text, message] : std::vector<std::pair<const char*, const char*>>{
             {"2x", "'2x' is not a valid integer value"},
             {"0", "З'єднань з адреси: 0 (дозволено від 1 до 300)"},
             {"301", "З'єднань з адреси: 301 (дозволено від 1 до 300)"}}) {
        setText("EDIT_SOURCE_CAP", text);
        EXPECT_EQ(connectError(), message);
        EXPECT_FALSE(group.tcp().isListening());
        EXPECT_EQ(enabledControls(), kStopped);
    }
    setText("EDIT_SOURCE_CAP", " 200 ");
    connectOnFreePorts();
    EXPECT_EQ(enabledControls(), kRunning);
}

TEST_F(ServerGroupTest, AGarbledDatagramIsNotAnsweredAndCountedInTheWarningPanel)
{
    connectOnFreePorts();
    QByteArray garbled = kEvent;
    garbled[0] = '\x10'; // no digit: 0x0F is the largest
    QUdpSocket panel;
    panel.bind(QHostAddress::LocalHost, 0);
    panel.writeDatagram(garbled, QHostAddress::LocalHost, port("EDIT_PORT_UDP"));
    EXPECT_EQ(udpAnswer(), QByteArray("OK")) << "the next good one is answered";
    EXPECT_FALSE(panel.hasPendingDatagrams());
    group.secondPassed();
    EXPECT_EQ(status.panel(core::StatusWarnings::kPanel), "Незрозумілі датаграми UDP: 1");
    EXPECT_EQ(journal.lineCount(), 1);
}

TEST_F(ServerGroupTest, ATcpPortInUseIsRefused)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, port("AdvEdit_PortServer")));
    EXPECT_EQ(connectError(), "Could not bind socket. Address and port are already in use.");
    EXPECT_FALSE(group.tcp().isListening());
    EXPECT_FALSE(group.udp().isBound());
    EXPECT_EQ(enabledControls(), kStopped);
}

TEST_F(ServerGroupTest, AfterAFailedUdpStartConnectRetriesOnlyTheUdpServer)
{
    const quint16 tcpPort = port("AdvEdit_PortServer");
    auto other = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(other->bind(QHostAddress::AnyIPv4, port("EDIT_PORT_UDP")));
    EXPECT_EQ(connectError(), "Could not bind socket. Address and port are already in use.");
    EXPECT_TRUE(group.tcp().isListening());
    EXPECT_EQ(enabledControls(), kStopped);

    // The TCP server already serves panels; its binding must not change.
    auto panel = connectPanel();
    other.reset();
    setText("AdvEdit_PortServer", std::to_string(dravnik::testing::freeTcpPort()));
    EXPECT_EQ(connectError(), "connected");
    EXPECT_EQ(enabledControls(), kRunning);
    EXPECT_EQ(group.tcp().port(), tcpPort);
    panel->send(kReport);
    EXPECT_EQ(panel->receive(1), QByteArray("\x06"));
    EXPECT_EQ(udpAnswer(), "OK");
}

TEST_F(ServerGroupTest, AtThreeHundredCountedConnectionsEachNewOneClosesTheOldest)
{
    connectOnFreePorts();
    std::vector<std::unique_ptr<PanelClient>> panels;
    auto openPanel = [&](int expectedOpen) {
        panels.push_back(connectPanel());
        return waitFor([&] { return group.tcp().openConnectionCount() == expectedOpen; });
    };

    // A stale count with nothing left to close never costs the newcomer.
    group.setConnectionCount(300);
    ASSERT_TRUE(openPanel(1));
    group.setConnectionCount(0);
    ASSERT_TRUE(openPanel(2));
    ASSERT_TRUE(openPanel(3));

    group.setConnectionCount(299);
    ASSERT_TRUE(openPanel(4));
    for (auto& panel : panels) {
        EXPECT_TRUE(panel->open());
    }

    group.setConnectionCount(300);
    for (std::size_t oldest = 0; oldest < 2; ++oldest) {
        ASSERT_TRUE(openPanel(4));
        EXPECT_TRUE(panels[oldest]->waitClosed()) << oldest;
    }
    for (std::size_t i = 2; i < panels.size(); ++i) {
        EXPECT_TRUE(panels[i]->open()) << i;
        panels[i]->send(kReport);
        EXPECT_EQ(panels[i]->receive(1), QByteArray("\x06")) << i;
    }
}

TEST_F(ServerGroupTest, TheAddressLabelShowsOneBoxPerAddressOfTheComputer)
{
    const std::vector<std::string> addresses = receivers::localIpv4Addresses();
    ASSERT_FALSE(addresses.empty());
    group.LabelAdrIpClick();
    ASSERT_EQ(dialogs.messages.size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(dialogs.messages[i].text, "Визначено IP: " + addresses[i]);
        EXPECT_EQ(dialogs.messages[i].kind, MessageKind::Plain);
        EXPECT_EQ(QHostAddress(QString::fromStdString(addresses[i])).protocol(), QAbstractSocket::IPv4Protocol);
    }
}

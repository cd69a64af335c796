#include "receivers/server_group.h"

#include "receivers/local_addresses.h"
#include "receivers/server_settings.h"

#include <QHostAddress>

#include <string>

namespace dravnik::receivers {

void ServerGroup::defineControls(core::ControlSet& controls)
{
    controls.add({.name = "CB_CON_TCP", .caption = "A", .hint = "Автоматично підключити канал при старті програми"});
    controls.add({.name = "LabelAdrIp", .caption = "Адреса:", .hint = "Натисність для показу адреси комп'ютера"});
    controls.add({.name = "AdvMaskEdit_IP_ADR", .text = "0.0.0.0"});
    controls.add({.name = "LabelPort", .caption = "TCP порт:"});
    controls.add({.name = "AdvEdit_PortServer", .text = "5555"});
    controls.add({.name = "Label3", .caption = "UDP порт:"});
    controls.add({.name = "EDIT_PORT_UDP", .text = "9999"});
    controls.add({.name = "LabelPortDc09", .caption = "DC-09 порт:", .hint = "TCP і UDP для комунікаторів SIA DC-09"});
    controls.add({.name = "EDIT_PORT_DC09", .text = "50001"});
    controls.add({.name = "LabelSourceCap",
                  .caption = "З'єднань з адреси:",
                  .hint = "Найбільше відкритих з'єднань з однієї адреси на порт; за NAT з багатьма панелями — більше"});
    controls.add({.name = "EDIT_SOURCE_CAP", .text = std::to_string(kDefaultSourceCap)});
    controls.add({.name = "ButtonConnect", .caption = "Підключити"});
    controls.add({.name = "ButtonDisconnect", .caption = "Відключити", .enabled = false});
}

ServerGroup::ServerGroup(core::ControlSet& controls, ReportRoad& road, SenderGate& gate, SiaKeyFile& keys,
                         core::StatusWarnings& warnings, core::Dialogs& dialogs, core::SoundPlayer& sounds)
    : m_controls(controls), m_warnings(warnings), m_dialogs(dialogs), m_sounds(sounds),
      m_address(controls.at("AdvMaskEdit_IP_ADR")), m_tcpPort(controls.at("AdvEdit_PortServer")),
      m_udpPort(controls.at("EDIT_PORT_UDP")), m_dc09Port(controls.at("EDIT_PORT_DC09")),
      m_sourceCap(controls.at("EDIT_SOURCE_CAP")), m_connect(controls.at("ButtonConnect")),
      m_disconnect(controls.at("ButtonDisconnect")), m_tcp(road, gate, [this] { return m_connectionCount; }),
      m_udp(road, gate), m_dc09(road, gate, keys, [this] { return m_connectionCount; },
                                [this](const std::string& text) { m_dialogs.message(text, core::MessageKind::Warning); })
{
    road.refusePlainReports([this](std::string_view account) { return m_dc09.refusesPlain(account); });
}

void ServerGroup::ButtonConnectClick()
{
    m_sounds.play(core::Sound::Question);
    const int sourceCap = parseSourceCap(m_sourceCap.text);
    m_tcp.setSourceCap(sourceCap);
    m_dc09.setSourceCap(sourceCap);
    // A running TCP server or DC-09 input keeps its binding and its connections.
    if (!m_tcp.isListening()) {
        const quint16 port = parsePort(m_tcpPort.text);
        m_tcp.start(listenAddress(), port);
    }
    m_udp.start(parsePort(m_udpPort.text));
    if (!m_dc09.isListening()) {
        const quint16 port = parsePort(m_dc09Port.text);
        m_dc09.start(listenAddress(), port);
    }
    showRunning(true);
}

QHostAddress ServerGroup::listenAddress() const
{
    const auto octets = parseIpv4(m_address.text);
    return QHostAddress((quint32{octets[0]} << 24) | (quint32{octets[1]} << 16) | (quint32{octets[2]} << 8) |
                        quint32{octets[3]});
}

void ServerGroup::ButtonDisconnectClick()
{
    m_sounds.play(core::Sound::Exclamation);
    if (m_connectionCount != 0) {
        m_dialogs.message("Очікуйте!\r\n(залежить від кількості зєднань)", core::MessageKind::Warning);
    }
    StopServers();
    showRunning(false);
    m_dialogs.message("Сервер відключено!", core::MessageKind::Information);
}

void ServerGroup::StopServers()
{
    // Closing sockets cannot fail in a way the operator could act on; both
    // steps always run to their end.
    m_udp.stop();
    m_dc09.stop();
    m_tcp.stop();
}

void ServerGroup::LabelAdrIpClick()
{
    for (const std::string& address : localIpv4Addresses()) {
        m_dialogs.message("Визначено IP: " + address);
    }
}

int ServerGroup::refreshConnectionCount()
{
    m_connectionCount = m_tcp.openConnectionCount() + m_dc09.openConnectionCount();
    return m_connectionCount;
}

void ServerGroup::secondPassed()
{
    const std::uint64_t garbled = m_udp.garbledCount();
    if (garbled != m_garbledShown) {
        m_garbledShown = garbled;
        m_warnings.set("udp-garbled", "Незрозумілі датаграми UDP: " + std::to_string(garbled));
    }
}

void ServerGroup::showRunning(bool running)
{
    m_controls.setEnabled(m_connect, !running);
    m_controls.setEnabled(m_disconnect, running);
    m_controls.setEnabled(m_tcpPort, !running);
    m_controls.setEnabled(m_udpPort, !running);
    m_controls.setEnabled(m_dc09Port, !running);
    m_controls.setEnabled(m_sourceCap, !running);
    m_controls.setEnabled(m_address, !running);
}

} // namespace dravnik::receivers

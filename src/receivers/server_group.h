#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/sounds.h"
#include "core/status_warnings.h"
#include "receivers/dc09/receiver.h"
#include "receivers/report_road.h"
#include "receivers/sender_gate.h"
#include "receivers/tcp_receiver.h"
#include "receivers/udp_receiver.h"

#include <cstdint>

namespace dravnik::receivers {

// The group "TCP/UDP сервер": listen address and ports, the open connections
// one sender address may hold, the connect and disconnect actions that start
// and stop the servers (TCP, UDP and SIA DC-09), the count of open
// connections, and the display of the computer's own addresses.
class ServerGroup final {
public:
    static void defineControls(core::ControlSet& controls);

    // Every server asks the gate who may report; the DC-09 input takes its
    // keys from `keys`.
    ServerGroup(core::ControlSet& controls, ReportRoad& road, SenderGate& gate, SiaKeyFile& keys,
                core::StatusWarnings& warnings, core::Dialogs& dialogs, core::SoundPlayer& sounds);

    // Starts the TCP server, the UDP server and the DC-09 input from the
    // settings; the controls switch only when all run. Throws
    // std::runtime_error with the operator's message. A TCP server or DC-09
    // input that already runs (a later start failed) keeps running and is
    // not started again.
    void ButtonConnectClick();
    // Stops the servers; errors are ignored and the operator is told.
    void ButtonDisconnectClick();
    void StopServers();
    // One plain box per address of the computer.
    void LabelAdrIpClick();

    // The one-second tick counts the open connections (TCP and DC-09) here.
    int refreshConnectionCount();
    // Every second: the garbled datagrams shown in the warning panel.
    void secondPassed();
    int ConnectionCount() const { return m_connectionCount; }
    // Lets tests stand in for the tick.
    void setConnectionCount(int count) { m_connectionCount = count; }

    TcpReceiver& tcp() { return m_tcp; }
    UdpReceiver& udp() { return m_udp; }
    Dc09Receiver& dc09() { return m_dc09; }

private:
    QHostAddress listenAddress() const;
    void showRunning(bool running);

    core::ControlSet& m_controls;
    core::StatusWarnings& m_warnings;
    core::Dialogs& m_dialogs;
    core::SoundPlayer& m_sounds;
    core::Control& m_address;
    core::Control& m_tcpPort;
    core::Control& m_udpPort;
    core::Control& m_dc09Port;
    core::Control& m_sourceCap;
    core::Control& m_connect;
    core::Control& m_disconnect;
    int m_connectionCount = 0;
    std::uint64_t m_garbledShown = 0;
    TcpReceiver m_tcp;
    UdpReceiver m_udp;
    Dc09Receiver m_dc09;
};

} // namespace dravnik::receivers

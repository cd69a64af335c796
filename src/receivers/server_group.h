#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/sounds.h"
#include "receivers/report_road.h"
#include "receivers/tcp_receiver.h"
#include "receivers/udp_receiver.h"

namespace dravnik::receivers {

// The group "TCP/UDP сервер": listen address and ports, the connect and
// disconnect actions that start and stop both servers, the count of open
// TCP connections, and the display of the computer's own addresses.
class ServerGroup final {
public:
    static void defineControls(core::ControlSet& controls);

    ServerGroup(core::ControlSet& controls, ReportRoad& road, core::Dialogs& dialogs, core::SoundPlayer& sounds);

    // Starts the TCP server, then the UDP server, from the settings; the
    // controls switch only when both run. Throws std::runtime_error with the
    // operator's message. While the TCP server already runs (its start
    // succeeded, the UDP one did not), only the UDP server is started again.
    void ButtonConnectClick();
    // Stops both servers; errors are ignored and the operator is told.
    void ButtonDisconnectClick();
    void StopServers();
    // One plain box per address of the computer.
    void LabelAdrIpClick();

    // The one-second tick counts the open connections here.
    int refreshConnectionCount();
    int ConnectionCount() const { return m_connectionCount; }
    // Lets tests stand in for the tick.
    void setConnectionCount(int count) { m_connectionCount = count; }

    TcpReceiver& tcp() { return m_tcp; }
    UdpReceiver& udp() { return m_udp; }

private:
    void showRunning(bool running);

    core::ControlSet& m_controls;
    core::Dialogs& m_dialogs;
    core::SoundPlayer& m_sounds;
    core::Control& m_address;
    core::Control& m_tcpPort;
    core::Control& m_udpPort;
    core::Control& m_connect;
    core::Control& m_disconnect;
    int m_connectionCount = 0;
    TcpReceiver m_tcp;
    UdpReceiver m_udp;
};

} // namespace dravnik::receivers

#pragma once

#include "receivers/report_road.h"
#include "receivers/sender_gate.h"

#include <QObject>
#include <QUdpSocket>

#include <cstdint>

namespace dravnik::receivers {

// The UDP server of the desk: every local IPv4 address, one datagram at a
// time through the report road, "OK" back to the sender. A datagram from a
// sender the gate refuses is dropped unanswered. Runs on the main event loop.
class UdpReceiver final : public QObject {
    Q_OBJECT

public:
    UdpReceiver(ReportRoad& road, SenderGate& gate, QObject* parent = nullptr);

    // Binds the port on every local IPv4 address, closing an earlier binding
    // first; throws std::runtime_error with the operator's message. Port 0
    // lets the system choose (see port()).
    void start(quint16 port);
    void stop();

    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    quint16 port() const { return m_socket.localPort(); }
    // Datagrams of an event's length refused for a byte no digit can be.
    std::uint64_t garbledCount() const { return m_garbled; }

Q_SIGNALS:
    // After each datagram was handled.
    void datagramHandled(dravnik::receivers::ReportOutcome outcome);

private:
    void readNext();

    ReportRoad& m_road;
    SenderGate& m_gate;
    QUdpSocket m_socket;
    std::uint64_t m_garbled = 0;
};

} // namespace dravnik::receivers

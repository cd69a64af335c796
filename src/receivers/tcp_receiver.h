#pragma once

#include "receivers/line_framer.h"
#include "receivers/open_connections.h"
#include "receivers/report_road.h"
#include "receivers/screening_server.h"
#include "receivers/sender_gate.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class QTcpSocket;

namespace dravnik::receivers {

// The TCP server of the desk. Each connection's byte stream is cut into
// frames; every frame takes the report road, which answers on that same
// connection, in the order the frames arrived. A sender the gate refuses is
// closed unanswered, at its connection or at its next read after the list
// changed; each sender keeps to its fair share (see OpenConnections). Runs on
// the main event loop.
class TcpReceiver final : public QObject {
    Q_OBJECT

public:
    // The connection count of the last tick; the limit uses it, not the
    // live count, so a burst of connections between ticks is not cut short.
    using CountAtLastTick = std::function<int()>;

    TcpReceiver(ReportRoad& road, SenderGate& gate, CountAtLastTick countAtLastTick, QObject* parent = nullptr);
    ~TcpReceiver() override;

    // Binds and listens; throws std::runtime_error with the operator's
    // message. Port 0 lets the system choose (see port()).
    void start(const QHostAddress& address, quint16 port);
    // Closes every connection, oldest first, then stops listening.
    void stop();

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int openConnectionCount() const { return m_connections.size(); }

    // Receiver heartbeats answered on any connection since the start.
    int heartbeatCount() const { return m_heartbeats; }

    // Open connections one sender address may hold, for the connections
    // accepted from now on (kDefaultSourceCap at first).
    void setSourceCap(int cap) { m_connections.setSourceCap(cap); }

Q_SIGNALS:
    // After each frame of a connection was handled.
    void frameHandled(dravnik::receivers::ReportOutcome outcome);

private:
    struct Framing {
        // Shared with a serving turn, which a close while it runs must not
        // pull the framer away from.
        std::shared_ptr<LineFramer> framer = std::make_shared<LineFramer>();
    };
    using Connections = OpenConnections<Framing>;

    void read(Connections::Iterator connection);
    void serve(QTcpSocket* socket, std::shared_ptr<LineFramer> framer);
    void serveLater(QTcpSocket* socket);

    ReportRoad& m_road;
    SenderGate& m_gate;
    CountAtLastTick m_countAtLastTick;
    Connections m_connections{*this, m_gate, [this](Connections::Iterator connection) { read(connection); }};
    ScreeningServer m_server{[this](const core::IpAddress& sender) { return m_connections.screens(sender); }};
    int m_heartbeats = 0;
};

} // namespace dravnik::receivers

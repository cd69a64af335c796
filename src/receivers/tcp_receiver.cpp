#include "receivers/tcp_receiver.h"

#include "receivers/accept_retry.h"
#include "receivers/bind_error.h"
#include "receivers/socket_answer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>
#include <string_view>

namespace dravnik::receivers {
namespace {

// Frames of one connection served in one turn of the event loop: a sender
// that writes many reports at once must not hold the other panels back.
constexpr int kFramesPerTurn = 32;

} // namespace

TcpReceiver::TcpReceiver(ReportRoad& road, SenderGate& gate, CountAtLastTick countAtLastTick, QObject* parent)
    : QObject(parent), m_road(road), m_gate(gate), m_countAtLastTick(std::move(countAtLastTick))
{
    connect(&m_server, &QTcpServer::newConnection, this,
            [this] { m_connections.acceptPending(m_server, m_countAtLastTick()); });
    resumeAcceptingAfterErrors(m_server);
}

TcpReceiver::~TcpReceiver()
{
    stop();
}

void TcpReceiver::start(const QHostAddress& address, quint16 port)
{
    // Panels reconnect all at once after a network outage; a short queue of
    // pending connections would make many of them wait a retry.
    m_server.setListenBacklogSize(1024);
    if (!m_server.listen(address, port)) {
        throw std::runtime_error(bindErrorMessage(m_server.serverError(), m_server.errorString()));
    }
}

void TcpReceiver::stop()
{
    m_connections.closeAll();
    m_server.close();
}

void TcpReceiver::read(Connections::Iterator connection)
{
    // The list may have changed since this sender connected.
    if (!m_gate.admits(connection->sender)) {
        m_connections.close(connection->socket);
        return;
    }
    const QByteArray text = connection->socket->readAll();
    const std::shared_ptr<LineFramer>& framer = connection->state.framer;
    framer->append(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    serve(connection->socket, framer);
}

void TcpReceiver::serve(QTcpSocket* socket, std::shared_ptr<LineFramer> framer)
{
    // The road answers after the turn's journal lines are durable; by then
    // the connection may be gone.
    const QPointer<QTcpSocket> target(socket);
    const ReplyWriter reply = [target](std::string_view bytes) { sendAnswer(target, bytes); };
    const FrameDone done = [this, target](const ReportResult& result) {
        m_heartbeats += result.outcome == ReportOutcome::Heartbeat ? 1 : 0;
        Q_EMIT frameHandled(result.outcome);
        // A failed report is not answered; the sender's resend comes on a
        // new connection.
        if (result.outcome == ReportOutcome::Failed && !target.isNull()) {
            m_connections.close(target.data());
        }
    };
    for (int taken = 0; taken < kFramesPerTurn; ++taken) {
        const std::optional<std::string_view> frame = framer->next();
        if (!frame) {
            return;
        }
        const auto connection = m_connections.find(socket);
        if (connection == m_connections.end()) {
            return;
        }
        if (ReportRoad::takesFrame(*frame)) {
            m_connections.passed(connection);
        } else if (m_connections.failed(connection)) {
            m_connections.close(socket);
            return;
        }
        m_road.takeTcpFrame(*frame, reply, done);
    }
    serveLater(socket);
}

void TcpReceiver::serveLater(QTcpSocket* socket)
{
    QTimer::singleShot(0, this, [this, socket] {
        const auto connection = m_connections.find(socket);
        if (connection != m_connections.end()) {
            serve(socket, connection->state.framer);
        }
    });
}

} // namespace dravnik::receivers

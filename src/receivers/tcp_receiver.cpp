#include "receivers/tcp_receiver.h"

#include "receivers/accept_retry.h"
#include "receivers/bind_error.h"
#include "receivers/connection_choice.h"
#include "receivers/sender_address.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace dravnik::receivers {
namespace {

// A report is 21 bytes; this only bounds what a connection that streams
// without pause can make us hold at once. The socket stops reading from the
// system when its buffer is full, so memory per connection stays fixed.
constexpr qint64 kReadBufferSize = 64 * 1024;

// Frames of one connection served in one turn of the event loop: a sender
// that writes many reports at once must not hold the other panels back.
constexpr int kFramesPerTurn = 32;

} // namespace

TcpReceiver::TcpReceiver(ReportRoad& road, SenderGate& gate, CountAtLastTick countAtLastTick, QObject* parent)
    : QObject(parent), m_road(road), m_gate(gate), m_countAtLastTick(std::move(countAtLastTick))
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpReceiver::acceptPending);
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
    while (!m_connections.empty()) {
        closeConnection(m_connections.front().socket);
    }
    m_server.close();
}

void TcpReceiver::acceptPending()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const core::IpAddress sender = senderAddress(socket->peerAddress());
        if (!m_gate.admits(sender)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kReadBufferSize);
        // A reply is a whole message; holding it back to coalesce gains nothing.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The new connection is always served; only older ones make room.
        if (m_countAtLastTick() >= kConnectionLimit && !m_connections.empty()) {
            closeConnection(connectionToClose(m_connections, sender)->socket);
        }
        const auto connection =
            m_connections.insert(m_connections.end(), Connection{socket, sender, std::make_shared<LineFramer>()});
        // The entry lives until forget() disconnects the socket from us.
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { read(*connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { closeConnection(socket); });
    }
}

void TcpReceiver::read(const Connection& connection)
{
    // The list may have changed since this sender connected.
    if (!m_gate.admits(connection.sender)) {
        closeConnection(connection.socket);
        return;
    }
    const QByteArray text = connection.socket->readAll();
    connection.framer->append(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    serve(connection.socket, connection.framer);
}

void TcpReceiver::serve(QTcpSocket* socket, std::shared_ptr<LineFramer> framer)
{
    // The road answers after the turn's journal lines are durable; by then
    // the connection may be gone.
    const QPointer<QTcpSocket> target(socket);
    const ReplyWriter reply = [target](std::string_view bytes) {
        if (target.isNull() || target->state() != QAbstractSocket::ConnectedState) {
            throw std::runtime_error("the connection is closed");
        }
        const auto size = static_cast<qint64>(bytes.size());
        if (target->write(bytes.data(), size) != size) {
            throw std::runtime_error(target->errorString().toStdString());
        }
        // The answer leaves before the row is decoded.
        target->flush();
    };
    const FrameDone done = [this, target](const ReportResult& result) {
        m_heartbeats += result.outcome == ReportOutcome::Heartbeat ? 1 : 0;
        Q_EMIT frameHandled(result.outcome);
        // A failed report is not answered; the sender's resend comes on a
        // new connection.
        if (result.outcome == ReportOutcome::Failed && !target.isNull()) {
            closeConnection(target.data());
        }
    };
    for (int taken = 0; taken < kFramesPerTurn; ++taken) {
        const std::optional<std::string_view> frame = framer->next();
        if (!frame) {
            return;
        }
        m_road.takeTcpFrame(*frame, reply, done);
    }
    serveLater(socket);
}

void TcpReceiver::serveLater(QTcpSocket* socket)
{
    QTimer::singleShot(0, this, [this, socket] {
        const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                     [socket](const Connection& connection) { return connection.socket == socket; });
        if (it != m_connections.end()) {
            serve(socket, it->framer);
        }
    });
}

void TcpReceiver::closeConnection(QTcpSocket* socket)
{
    if (!forget(socket)) {
        return;
    }
    // Hand a reply still waiting in the socket to the system before closing,
    // so an acknowledged report is not answered with silence.
    socket->flush();
    socket->abort();
}

bool TcpReceiver::forget(QTcpSocket* socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const Connection& connection) { return connection.socket == socket; });
    if (it == m_connections.end()) {
        return false;
    }
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    return true;
}

} // namespace dravnik::receivers

/*
 * Connects to the console over TCP and starts a single-shot timer with the connect, so a console
 * that never answers fails after connectTimeoutMs. opened() follows connected. Every read of the
 * socket is passed on whole as arrived(), and socket errors or the timeout go to fail().
 */
#include "sim/tcp_channel.h"

#include <QHostAddress>

namespace dravnik::sim {

TcpChannel::TcpChannel(const Endpoint& endpoint, int connectTimeoutMs, QObject* parent)
    : Channel(QStringLiteral("TCP %1:%2").arg(QString::fromStdString(endpoint.host)).arg(endpoint.port), parent)
    , m_endpoint(endpoint)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(connectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        // Abort drops the pending connect before the timeout is reported as a failure.
        m_socket.abort();
        fail(QStringLiteral("no connection within %1 ms").arg(m_connectTimer.interval()));
    });
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        // Each report must leave at once as one segment: the console takes
        // one read as one report.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Q_EMIT opened();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { Q_EMIT arrived(m_socket.readAll()); });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // Stopping the timer keeps a refused connect from failing a second time at the timeout.
        m_connectTimer.stop();
        fail(m_socket.errorString());
    });
}

void TcpChannel::open()
{
    m_connectTimer.start();
    m_socket.connectToHost(QHostAddress(QString::fromStdString(m_endpoint.host)), m_endpoint.port);
}

void TcpChannel::send(const QByteArray& bytes)
{
    // The socket queues the bytes and the event loop sends them.
    m_socket.write(bytes);
}

} // namespace dravnik::sim

/*
 * Sends reports as datagrams to the console's address from a socket bound to any IPv4 address on a
 * port the system picks. An arriving datagram is passed on as arrived() only if it comes from the
 * console's port and, unless the console address is the IPv4 wildcard, from that address. open()
 * reports its result through the event loop, so opened() or failed() arrives after open() returns.
 */
#include "sim/udp_channel.h"

#include <QHostAddress>
#include <QNetworkDatagram>

namespace dravnik::sim {

UdpChannel::UdpChannel(const Endpoint& endpoint, QObject* parent)
    : Channel(QStringLiteral("UDP %1:%2").arg(QString::fromStdString(endpoint.host)).arg(endpoint.port), parent)
    , m_endpoint(endpoint)
    , m_address(QString::fromStdString(endpoint.host))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            // Only the console's answers count, not stray datagrams.
            const bool fromConsole = datagram.senderPort() == m_endpoint.port
                && (m_address.isEqual(QHostAddress(QHostAddress::AnyIPv4))
                    || datagram.senderAddress().isEqual(m_address, QHostAddress::TolerantConversion));
            if (datagram.isValid() && fromConsole) {
                Q_EMIT arrived(datagram.data());
            }
        }
    });
    connect(&m_socket, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { fail(m_socket.errorString()); });
}

void UdpChannel::open()
{
    const bool bound = m_socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    // Queued, so a caller that connects to opened() or failed() right after open() still receives
    // the result.
    QMetaObject::invokeMethod(
        this,
        [this, bound] {
            if (bound) {
                Q_EMIT opened();
            } else {
                fail(m_socket.errorString());
            }
        },
        Qt::QueuedConnection);
}

void UdpChannel::send(const QByteArray& bytes)
{
    // Each send is one datagram to the console's address and port.
    m_socket.writeDatagram(bytes, m_address, m_endpoint.port);
}

} // namespace dravnik::sim

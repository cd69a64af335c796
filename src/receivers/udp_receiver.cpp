#include "receivers/udp_receiver.h"

#include "receivers/bind_error.h"

#include <QNetworkDatagram>

#include <stdexcept>
#include <string_view>

namespace dravnik::receivers {
namespace {

// Longer datagrams are cut to this size, which is no event either.
constexpr qint64 kMaxDatagramSize = 8192;

} // namespace

UdpReceiver::UdpReceiver(ReportRoad& road, QObject* parent) : QObject(parent), m_road(road)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpReceiver::readNext);
}

void UdpReceiver::start(quint16 port)
{
    m_socket.close();
    // Without sharing, a port some other program holds is an error here
    // rather than two programs splitting the panels' datagrams.
    if (!m_socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        throw std::runtime_error(bindErrorMessage(m_socket.error(), m_socket.errorString()));
    }
}

void UdpReceiver::stop()
{
    m_socket.close();
}

void UdpReceiver::readNext()
{
    // Exactly one read per notification, even when nothing turns out to be
    // there. Qt marks the socket as holding unread data at each notification
    // and ignores it until a read clears the mark; reading ahead of a
    // notification already on its way, as a draining loop may, can leave a
    // mark with nothing behind it, and the receiver goes deaf for good.
    // One datagram per turn also keeps a flood from starving the other
    // inputs: the socket notifies again while more are waiting.
    const QNetworkDatagram datagram = m_socket.receiveDatagram(kMaxDatagramSize);
    if (!datagram.isValid()) {
        return;
    }
    const QByteArray bytes = datagram.data();
    const ReportResult result =
        m_road.datagram(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        [this, &datagram](std::string_view answer) {
                            const auto size = static_cast<qint64>(answer.size());
                            if (m_socket.writeDatagram(answer.data(), size, datagram.senderAddress(),
                                                       datagram.senderPort()) != size) {
                                throw std::runtime_error(m_socket.errorString().toStdString());
                            }
                        });
    Q_EMIT datagramHandled(result.outcome);
}

} // namespace dravnik::receivers

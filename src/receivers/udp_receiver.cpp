#include "receivers/udp_receiver.h"

#include "receivers/bind_error.h"
#include "receivers/waiting_datagrams.h"

#include <stdexcept>
#include <string_view>

namespace dravnik::receivers {

UdpReceiver::UdpReceiver(ReportRoad& road, SenderGate& gate, QObject* parent)
    : QObject(parent), m_road(road), m_gate(gate)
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
    readWaitingDatagrams(m_socket, m_gate, [this](const QNetworkDatagram& datagram) {
        const QByteArray bytes = datagram.data();
        m_road.takeDatagram(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            [this, sender = datagram.senderAddress(), port = datagram.senderPort()](std::string_view answer) {
                const auto size = static_cast<qint64>(answer.size());
                if (m_socket.writeDatagram(answer.data(), size, sender, port) != size) {
                    throw std::runtime_error(m_socket.errorString().toStdString());
                }
            },
            [this](const ReportResult& result) {
                m_garbled += result.outcome == ReportOutcome::Garbled ? 1 : 0;
                Q_EMIT datagramHandled(result.outcome);
            });
    });
}

} // namespace dravnik::receivers

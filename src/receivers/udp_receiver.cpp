#include "receivers/udp_receiver.h"

#include "receivers/bind_error.h"
#include "receivers/sender_address.h"

#include <QNetworkDatagram>

#include <stdexcept>
#include <string_view>

namespace dravnik::receivers {
namespace {

// Longer datagrams are cut to this size, which is no event either.
constexpr qint64 kMaxDatagramSize = 8192;
// Datagrams read in one notification at most.
constexpr int kDatagramsPerTurn = 256;

} // namespace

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
    // Every datagram waiting now goes into this turn's group, and the last
    // read always finds nothing. Qt marks the socket as holding unread data
    // at each notification and ignores further ones until a read clears the
    // mark; a loop that stopped on "nothing pending" without that last read
    // could leave a mark with nothing behind it, and the receiver would go
    // deaf for good. The bound keeps a flood from starving the other inputs:
    // the socket notifies again while more are waiting.
    for (int taken = 0; taken < kDatagramsPerTurn; ++taken) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram(kMaxDatagramSize);
        if (!datagram.isValid()) {
            return;
        }
        if (!m_gate.admits(senderAddress(datagram.senderAddress()))) {
            continue;
        }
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
    }
}

} // namespace dravnik::receivers

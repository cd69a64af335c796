#include "receivers/waiting_datagrams.h"

#include "receivers/sender_address.h"

namespace dravnik::receivers {
namespace {

// Longer datagrams are cut to this size, which is no message either.
constexpr qint64 kMaxDatagramSize = 8192;
// Datagrams read in one notification at most.
constexpr int kDatagramsPerTurn = 256;

} // namespace

void readWaitingDatagrams(QUdpSocket& socket, SenderGate& gate,
                          const std::function<void(const QNetworkDatagram&)>& take)
{
    // The last read always finds nothing. Qt marks the socket as holding
    // unread data at each notification and ignores further ones until a read
    // clears the mark; a loop that stopped on "nothing pending" without that
    // last read could leave a mark with nothing behind it, and the socket
    // would go deaf for good. The bound keeps a flood from starving the other
    // inputs: the socket notifies again while more are waiting.
    for (int taken = 0; taken < kDatagramsPerTurn; ++taken) {
        const QNetworkDatagram datagram = socket.receiveDatagram(kMaxDatagramSize);
        if (!datagram.isValid()) {
            return;
        }
        if (gate.admits(senderAddress(datagram.senderAddress()))) {
            take(datagram);
        }
    }
}

} // namespace dravnik::receivers

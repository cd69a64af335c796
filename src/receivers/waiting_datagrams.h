#pragma once

#include "receivers/sender_gate.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <functional>

namespace dravnik::receivers {

// Hands every datagram waiting on the socket now, from the senders the gate
// admits, to `take`, so that they are journaled as one group with one sync.
void readWaitingDatagrams(QUdpSocket& socket, SenderGate& gate,
                          const std::function<void(const QNetworkDatagram&)>& take);

} // namespace dravnik::receivers

#pragma once

#include "sim/channel.h"
#include "sim/endpoint.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace dravnik::sim {

// A panel that reports by datagram. The socket stays unconnected: Qt stops
// reading a connected UDP socket after the first refusal, so a console that
// starts late would never be heard. Nothing listening shows as time-outs.
class UdpChannel final : public Channel {
    Q_OBJECT

public:
    explicit UdpChannel(const Endpoint& endpoint, QObject* parent = nullptr);

    void open() override;
    void send(const QByteArray& bytes) override;

private:
    Endpoint m_endpoint;
    QHostAddress m_address;
    QUdpSocket m_socket;
};

} // namespace dravnik::sim

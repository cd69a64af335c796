#pragma once

#include "sim/channel.h"
#include "sim/endpoint.h"

#include <QTcpSocket>
#include <QTimer>

namespace dravnik::sim {

// A panel's communicator: one TCP connection to the console.
class TcpChannel final : public Channel {
    Q_OBJECT

public:
    TcpChannel(const Endpoint& endpoint, int connectTimeoutMs, QObject* parent = nullptr);

    void open() override;
    void send(const QByteArray& bytes) override;

private:
    Endpoint m_endpoint;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
};

} // namespace dravnik::sim

#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

namespace dravnik::testing {

// A port nobody listens on at this moment.
inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

// A port free for TCP and for UDP at once, as the DC-09 input binds both.
inline quint16 freeTcpAndUdpPort()
{
    while (true) {
        QTcpServer tcp;
        tcp.listen(QHostAddress::AnyIPv4, 0);
        QUdpSocket udp;
        if (udp.bind(QHostAddress::AnyIPv4, tcp.serverPort())) {
            return tcp.serverPort();
        }
    }
}

} // namespace dravnik::testing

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

} // namespace dravnik::testing

#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

#include <fstream>
#include <random>
#include <set>

namespace dravnik::testing {

// Ports are picked below the system's ephemeral range: the outgoing
// connections and port-0 binds of tests running at the same time never take
// those, so a port found free stays free until the console binds it. No port
// is handed out twice in one test process.
template <typename IsFree>
quint16 freePortWhere(IsFree isFree)
{
    static std::set<quint16> handedOut;
    static std::mt19937 random{std::random_device{}()};
    static const int ephemeralLow = [] {
        int low = 32768;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
        return low;
    }();
    // A system whose ephemeral range starts low leaves no room below it.
    std::uniform_int_distribution<int> pick(10000, ephemeralLow > 11000 ? ephemeralLow - 1 : 65535);
    while (true) {
        const auto port = static_cast<quint16>(pick(random));
        if (!handedOut.contains(port) && isFree(port)) {
            handedOut.insert(port);
            return port;
        }
    }
}

// A port nobody listens on at this moment.
inline quint16 freeTcpPort()
{
    return freePortWhere([](quint16 port) { return QTcpServer().listen(QHostAddress::AnyIPv4, port); });
}

inline quint16 freeUdpPort()
{
    return freePortWhere([](quint16 port) {
        return QUdpSocket().bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
    });
}

// A port free for TCP and for UDP at once, as the DC-09 input binds both.
inline quint16 freeTcpAndUdpPort()
{
    return freePortWhere([](quint16 port) {
        QTcpServer tcp;
        return tcp.listen(QHostAddress::AnyIPv4, port) &&
               QUdpSocket().bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
    });
}

} // namespace dravnik::testing

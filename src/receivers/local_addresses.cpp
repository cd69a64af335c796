#include "receivers/local_addresses.h"

#include <QNetworkInterface>

namespace dravnik::receivers {

std::vector<std::string> localIpv4Addresses()
{
    std::vector<std::string> external;
    std::vector<std::string> loopback;
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        const auto flags = networkInterface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol) {
                continue;
            }
            (address.isLoopback() ? loopback : external).push_back(address.toString().toStdString());
        }
    }
    return external.empty() ? loopback : external;
}

} // namespace dravnik::receivers

#pragma once

#include <QAbstractSocket>
#include <QString>

#include <string>

namespace dravnik::receivers {

// What the operator reads when a server cannot bind its port: the message
// operators know for a port in use, otherwise the socket layer's own words.
inline std::string bindErrorMessage(QAbstractSocket::SocketError error, const QString& description)
{
    if (error == QAbstractSocket::AddressInUseError) {
        return "Could not bind socket. Address and port are already in use.";
    }
    return description.toStdString();
}

} // namespace dravnik::receivers

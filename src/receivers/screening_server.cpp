#include "receivers/screening_server.h"

#include "receivers/sender_address.h"

#include <QHostAddress>

#include <sys/socket.h>
#include <unistd.h>

namespace dravnik::receivers {

ScreeningServer::ScreeningServer(Screen screen, QObject* parent) : QTcpServer(parent), m_screen(std::move(screen)) {}

void ScreeningServer::incomingConnection(qintptr descriptor)
{
    const int fd = static_cast<int>(descriptor);
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    const bool known = ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
    if (known && m_screen(senderAddress(QHostAddress(reinterpret_cast<const sockaddr*>(&peer))))) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    // Closed as an accepted connection is: the sender sees its connection
    // end (a reset before it has seen it open makes some senders try again
    // at once).
    ::close(fd);
}

} // namespace dravnik::receivers

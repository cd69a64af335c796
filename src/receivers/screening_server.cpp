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
    // A reset rather than a close: this side keeps no closing state per
    // refused connection, however many a flood makes.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

} // namespace dravnik::receivers

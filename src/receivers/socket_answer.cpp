#include "receivers/socket_answer.h"

#include <stdexcept>
#include <sys/socket.h>

namespace dravnik::receivers {

void sendAnswer(const QPointer<QTcpSocket>& target, std::string_view bytes)
{
    if (target.isNull() || target->state() != QAbstractSocket::ConnectedState) {
        throw std::runtime_error("the connection is closed");
    }
    // Whatever waits in the socket's buffer leaves first, in order.
    if (target->bytesToWrite() == 0) {
        const ssize_t sent = ::send(static_cast<int>(target->socketDescriptor()), bytes.data(), bytes.size(),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        bytes.remove_prefix(sent > 0 ? static_cast<std::size_t>(sent) : 0);
        if (bytes.empty()) {
            return;
        }
    }
    // A full system buffer, or an error: the socket's own buffer takes the
    // rest and the socket tells of the error as it always has.
    const auto size = static_cast<qint64>(bytes.size());
    if (target->write(bytes.data(), size) != size) {
        throw std::runtime_error(target->errorString().toStdString());
    }
    target->flush();
}

} // namespace dravnik::receivers

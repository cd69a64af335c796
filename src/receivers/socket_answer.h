#pragma once

#include <QPointer>
#include <QTcpSocket>

#include <string_view>

namespace dravnik::receivers {

// Sends an answer on a connection at once, before the row is decoded; throws
// std::runtime_error when the connection is gone or refuses it. An answer
// nothing waits before goes straight to the system: through the socket's
// buffer, every answer would switch Qt's write watch on and off again, the
// largest cost of a report after the disk.
void sendAnswer(const QPointer<QTcpSocket>& target, std::string_view bytes);

} // namespace dravnik::receivers

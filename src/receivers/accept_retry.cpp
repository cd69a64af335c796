#include "receivers/accept_retry.h"

#include <QTcpServer>
#include <QTimer>

namespace dravnik::receivers {
namespace {

constexpr int kAcceptRetryMilliseconds = 200;

} // namespace

void resumeAcceptingAfterErrors(QTcpServer& server)
{
    QObject::connect(&server, &QTcpServer::acceptError, &server, [&server] {
        QTimer::singleShot(kAcceptRetryMilliseconds, &server, [&server] {
            if (server.isListening()) {
                server.resumeAccepting();
            }
        });
    });
}

} // namespace dravnik::receivers

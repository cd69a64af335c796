// Floors of the machine for the console's figures: loopback servers that do
// only the wire work of the console's inputs and nothing else.
//
//   bare_servers tcp-ack [PORT]         0x06 for every 21-byte report
//   bare_servers tcp-fsync FILE [PORT]  append the line to FILE, fdatasync, then 0x06
//   bare_servers udp-ok [PORT]          "OK" for every 16-byte datagram
//   bare_servers tcp-group FILE [PORT]  group commit at its best (see group_commit_floor.h)
//
// The first three are single-threaded on the Qt event loop with non-blocking
// sockets, as the console is: the gap between such a floor and the console is
// then the console's own work, not a different I/O model. The group-commit
// floor is a bare epoll loop: the best this machine does with a disk. Each
// prints "listening 127.0.0.1:PORT" once bound (PORT 0 or none: a free port)
// and runs until killed.

#include "group_commit_floor.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kReportLength = 21;
constexpr int kDatagramLength = 16;

// The journal floor: one durable append per report before its answer.
class DurableLog final {
public:
    explicit DurableLog(const char* path) : m_fd(::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}
    ~DurableLog()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    DurableLog(const DurableLog&) = delete;
    DurableLog& operator=(const DurableLog&) = delete;

    bool ready() const { return m_fd >= 0; }
    bool append(const QByteArray& line) const
    {
        const QByteArray record = line + "\r\n";
        return ::write(m_fd, record.constData(), static_cast<size_t>(record.size())) == record.size() && ::fdatasync(m_fd) == 0;
    }

private:
    int m_fd;
};

int serveTcp(QCoreApplication& app, quint16 port, const DurableLog* log)
{
    QTcpServer server;
    // The console's queue of pending connections: 300 panels connecting at
    // once must not wait a SYN retry here and not there.
    server.setListenBacklogSize(1024);
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "bare_servers: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, log] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, log] {
                while (socket->bytesAvailable() >= kReportLength) {
                    const QByteArray line = socket->read(kReportLength);
                    if (log != nullptr && !log->append(line)) {
                        socket->abort(); // nothing is answered that is not on disk
                        return;
                    }
                    socket->write("\x06", 1);
                }
            });
        }
    });
    std::printf("listening 127.0.0.1:%u\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}

int serveUdp(QCoreApplication& app, quint16 port)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "bare_servers: %s\n", qPrintable(socket.errorString()));
        return 1;
    }
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&socket] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            if (datagram.data().size() == kDatagramLength) {
                socket.writeDatagram(datagram.makeReply("OK"));
            }
        }
    });
    std::printf("listening 127.0.0.1:%u\n", socket.localPort());
    std::fflush(stdout);
    return app.exec();
}

quint16 portArgument(int argc, char** argv, int index)
{
    return index < argc ? static_cast<quint16>(std::strtoul(argv[index], nullptr, 10)) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "tcp-ack") {
        return serveTcp(app, portArgument(argc, argv, 2), nullptr);
    }
    if (mode == "tcp-fsync" && argc > 2) {
        const DurableLog log(argv[2]);
        if (!log.ready()) {
            std::perror(argv[2]);
            return 1;
        }
        return serveTcp(app, portArgument(argc, argv, 3), &log);
    }
    if (mode == "tcp-group" && argc > 2) {
        return serveGroupCommit(argv[2], portArgument(argc, argv, 3));
    }
    if (mode == "udp-ok") {
        return serveUdp(app, portArgument(argc, argv, 2));
    }
    std::fprintf(stderr, "usage: bare_servers tcp-ack [PORT] | tcp-fsync FILE [PORT] | tcp-group FILE [PORT] | "
                         "udp-ok [PORT]\n");
    return 2;
}

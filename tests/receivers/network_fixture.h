#pragma once

#include "support/event_loop_wait.h"
#include "support/free_ports.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest> // qWait, for the tests that include this header

#include <fcntl.h>
#include <sys/resource.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace dravnik::testing {

// A panel's TCP connection to the console on the loopback address, from a
// source address of its own when one is given (all of 127.0.0.0/8 is
// loopback, so each panel can stand for another sender).
class PanelClient final {
public:
    explicit PanelClient(quint16 port, const QHostAddress& from = {}, const QHostAddress& to = QHostAddress::LocalHost)
    {
        if (!from.isNull()) {
            m_socket.bind(from, 0);
        }
        m_socket.connectToHost(to, port);
    }

    bool waitConnected() { return waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }); }
    bool waitClosed() { return waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }); }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Waits for at least `count` bytes and gives everything received so far.
    QByteArray receive(int count)
    {
        waitFor([&] {
            m_received += m_socket.readAll();
            return m_received.size() >= count;
        });
        return m_received;
    }
    bool open() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket& socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// Panels from 127.0.0.3, .4 ... connected one after another (`openCount`
// shows the input took each), then, once `reachLimit` has put the input at
// its connection limit, a flood from 127.0.0.2 in which every connection
// must close one: the first, one sender among equals, the oldest panel; each
// later one, its own address holding the most, the flood's previous one.
struct FloodAtTheLimit {
    std::vector<std::unique_ptr<PanelClient>> panels;
    std::vector<std::unique_ptr<PanelClient>> flood;
    bool asExpected = true;
};
inline FloodAtTheLimit floodAtTheLimit(quint16 port, int panels, int flood, const std::function<int()>& openCount,
                                       const std::function<void()>& reachLimit)
{
    FloodAtTheLimit result;
    for (int i = 0; i < panels && result.asExpected; ++i) {
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(3 + i));
        result.panels.push_back(std::make_unique<PanelClient>(port, from));
        result.asExpected = result.panels.back()->waitConnected() && waitFor([&] { return openCount() == i + 1; });
    }
    reachLimit();
    for (int i = 0; i < flood && result.asExpected; ++i) {
        result.flood.push_back(std::make_unique<PanelClient>(port, QHostAddress(QStringLiteral("127.0.0.2"))));
        PanelClient& closed = i == 0 ? *result.panels.front() : *result.flood[static_cast<std::size_t>(i - 1)];
        result.asExpected = result.flood.back()->waitConnected() && closed.waitClosed();
    }
    return result;
}

// A panel that connects while the process has no descriptor left for the
// server's side of its connection (the limit is set to the second free
// descriptor number: the panel's own socket takes the first), then the
// limit is given back. `limitBit` says the server had not taken it meanwhile,
// without which a test of what follows proves nothing.
struct ConnectedWithoutDescriptors {
    std::unique_ptr<PanelClient> panel;
    bool limitBit = false;
};
inline ConnectedWithoutDescriptors connectWithoutDescriptors(quint16 port, const std::function<int()>& openCount)
{
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const int openBefore = openCount();
    int unused = 0;
    rlimit tight = saved;
    for (int fd = 0;; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && ++unused == 2) {
            tight.rlim_cur = static_cast<rlim_t>(fd);
            break;
        }
    }
    ConnectedWithoutDescriptors result;
    if (setrlimit(RLIMIT_NOFILE, &tight) != 0) {
        return result;
    }
    result.panel = std::make_unique<PanelClient>(port);
    const bool connected = result.panel->waitConnected();
    QTest::qWait(300); // lets the refused accept happen; the check does not rely on it
    result.limitBit = connected && openCount() == openBefore;
    setrlimit(RLIMIT_NOFILE, &saved);
    return result;
}

inline QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace dravnik::testing

#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest> // qWait, for the tests that include this header
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <string_view>

namespace dravnik::testing {

// Runs the event loop until the condition holds, by default for at most ten
// seconds: generous, as a busy machine may be slow, but never a fixed sleep.
// Wakes on every event and at least every few milliseconds to look again.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
{
    const QDeadlineTimer deadline(timeoutMilliseconds);
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A panel's TCP connection to the console on the loopback address.
class PanelClient final {
public:
    explicit PanelClient(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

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

// A port nobody listens on at this moment.
inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

inline QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace dravnik::testing

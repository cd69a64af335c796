#pragma once

#include "support/event_loop_wait.h"
#include "support/free_ports.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest> // qWait, for the tests that include this header

#include <string_view>

namespace dravnik::testing {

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

inline QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace dravnik::testing

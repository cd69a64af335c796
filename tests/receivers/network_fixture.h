#pragma once

#include "support/event_loop_wait.h"
#include "support/free_ports.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest> // qWait, for the tests that include this header

#include <string_view>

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

inline QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace dravnik::testing

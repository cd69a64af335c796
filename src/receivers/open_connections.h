#pragma once

#include "core/ip_address.h"
#include "receivers/connection_choice.h"
#include "receivers/sender_address.h"
#include "receivers/sender_gate.h"

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <functional>
#include <list>

namespace dravnik::receivers {

// At this many connections, as counted at the last one-second tick, every new
// connection closes an open one: the oldest of the sender address that holds
// the most (see connectionToClose).
inline constexpr int kConnectionLimit = 300;

// The open connections of a stream input, oldest first, each with its
// sender's address and what the input keeps for it (its framer). Accepting
// through the gate, the connection limit and closing are the same on every
// stream input; only reading differs. The owner is the input, the context of
// every socket signal.
template <typename State>
class OpenConnections final {
public:
    struct Connection {
        QTcpSocket* socket;
        core::IpAddress sender;
        State state;
    };
    using List = std::list<Connection>;
    using Iterator = typename List::iterator;
    using Read = std::function<void(Iterator)>;

    explicit OpenConnections(QObject& owner) : m_owner(owner) {}

    // Takes every pending connection of `server`. A sender the gate refuses
    // is closed unanswered. At the limit the new connection, always served,
    // closes the one connectionToClose picks. `read` is called at every
    // readyRead of a connection with its entry, which lives until forget().
    void acceptPending(QTcpServer& server, SenderGate& gate, int countAtLastTick, const Read& read)
    {
        // A message is a few hundred bytes at most; this bounds what a
        // connection that streams without pause can make us hold at once. The
        // socket stops reading from the system when its buffer is full.
        constexpr qint64 kReadBufferSize = 64 * 1024;
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            const core::IpAddress sender = senderAddress(socket->peerAddress());
            if (!gate.admits(sender)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            socket->setReadBufferSize(kReadBufferSize);
            // A reply is a whole message; holding it back to coalesce gains nothing.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            if (countAtLastTick >= kConnectionLimit && !m_list.empty()) {
                close(connectionToClose(m_list, sender)->socket);
            }
            const Iterator connection = m_list.insert(m_list.end(), Connection{socket, sender, State{}});
            QObject::connect(socket, &QTcpSocket::readyRead, &m_owner, [read, connection] { read(connection); });
            QObject::connect(socket, &QTcpSocket::disconnected, &m_owner, [this, socket] { forget(socket); });
            QObject::connect(socket, &QTcpSocket::errorOccurred, &m_owner, [this, socket] { close(socket); });
        }
    }

    // The entry of an open connection, or end().
    Iterator find(QTcpSocket* socket)
    {
        return std::find_if(m_list.begin(), m_list.end(),
                            [socket](const Connection& connection) { return connection.socket == socket; });
    }
    Iterator end() { return m_list.end(); }
    int size() const { return static_cast<int>(m_list.size()); }

    // Closes the connection, handing a reply still waiting in the socket to
    // the system first, so an acknowledged message is not answered with
    // silence. Nothing when it is no longer open.
    void close(QTcpSocket* socket)
    {
        if (!forget(socket)) {
            return;
        }
        socket->flush();
        socket->abort();
    }

    // Closes every connection, oldest first.
    void closeAll()
    {
        while (!m_list.empty()) {
            close(m_list.front().socket);
        }
    }

private:
    // Drops the entry; the socket goes at the next turn. False when it was not open.
    bool forget(QTcpSocket* socket)
    {
        const Iterator it = find(socket);
        if (it == m_list.end()) {
            return false;
        }
        m_list.erase(it);
        socket->disconnect(&m_owner);
        socket->deleteLater();
        return true;
    }

    QObject& m_owner;
    List m_list;
};

} // namespace dravnik::receivers

#pragma once

#include "core/ip_address.h"
#include "receivers/connection_choice.h"
#include "receivers/fair_share.h"
#include "receivers/sender_address.h"
#include "receivers/sender_gate.h"

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <list>
#include <unordered_map>

namespace dravnik::receivers {

// At this many connections, as counted at the last one-second tick, every new
// connection closes an open one: the oldest of the sender address that holds
// the most (see connectionToClose).
inline constexpr int kConnectionLimit = 300;

// The open connections of a stream input, oldest first, each with its
// sender's address and what the input keeps for it (its framer). Accepting
// through the gate, each sender's fair share, the connection limit and
// closing are the same on every stream input; only reading differs. The
// owner is the input, the context of every socket signal.
//
// A sender's share: its connections paced at the accept (see SourcePace), at
// most the source cap of them open (a newcomer over it closes that sender's
// own oldest), at most kReadShare bytes of a connection taken in one turn of
// the event loop, and a connection that sends nothing but failing frames for
// a few seconds closed (see FailureWatch).
template <typename State>
class OpenConnections final {
public:
    struct Connection {
        QTcpSocket* socket;
        core::IpAddress sender;
        State state;
        FailureWatch watch;
        bool readDue = false; // bytes left over for a later turn
    };
    using List = std::list<Connection>;
    using Iterator = typename List::iterator;
    using Read = std::function<void(Iterator)>;

    // The bytes of one connection read in one turn at most: a few dozen
    // messages, enough for any panel, too little for one sender to hold the
    // loop.
    static constexpr qint64 kReadShare = 4096;

    // `read` is called when a connection has bytes to read, with its entry,
    // which lives until the connection is closed.
    OpenConnections(QObject& owner, SenderGate& gate, Read read)
        : m_owner(owner), m_gate(gate), m_read(std::move(read))
    {
    }

    // Whether a sender's new connection may be taken: the gate, then its
    // pace. The input's server asks before it makes a socket (ScreeningServer).
    bool screens(const core::IpAddress& sender) { return m_gate.admits(sender) && m_pace.admits(sender, nowMs()); }

    // The open connections one sender may hold, and its pace; for the
    // connections accepted from now on.
    void setSourceCap(int cap)
    {
        m_sourceCap = std::clamp(cap, 1, kLargestSourceCap);
        m_pace = SourcePace(m_sourceCap);
    }

    // Takes every pending connection of `server`. Over the sender's cap the
    // newcomer closes that sender's oldest connection; at the limit it closes
    // the one connectionToClose picks; the newcomer itself is always served.
    void acceptPending(QTcpServer& server, int countAtLastTick)
    {
        // A message is a few hundred bytes at most; this bounds what a
        // connection that streams without pause can make us hold at once. The
        // socket stops reading from the system when its buffer is full.
        constexpr qint64 kReadBufferSize = 64 * 1024;
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            const core::IpAddress sender = senderAddress(socket->peerAddress());
            socket->setReadBufferSize(kReadBufferSize);
            // A reply is a whole message; holding it back to coalesce gains nothing.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            if (m_perSender[sender] >= m_sourceCap) {
                close(oldestOf(sender)->socket);
            } else if (countAtLastTick >= kConnectionLimit && !m_list.empty()) {
                close(connectionToClose(m_list, sender)->socket);
            }
            const Iterator connection = m_list.insert(m_list.end(), Connection{socket, sender, State{}, {}});
            m_index.emplace(socket, connection);
            ++m_perSender[sender];
            QObject::connect(socket, &QTcpSocket::readyRead, &m_owner, [this, connection] { m_read(connection); });
            QObject::connect(socket, &QTcpSocket::disconnected, &m_owner, [this, socket] { forget(socket); });
            QObject::connect(socket, &QTcpSocket::errorOccurred, &m_owner, [this, socket] { close(socket); });
        }
    }

    // The connection's bytes for this turn, kReadShare at most; what is left
    // is read at a later turn.
    QByteArray readShare(Iterator connection)
    {
        QTcpSocket* socket = connection->socket;
        QByteArray bytes = socket->read(kReadShare);
        if (socket->bytesAvailable() > 0 && !connection->readDue) {
            connection->readDue = true;
            QTimer::singleShot(0, &m_owner, [this, socket] {
                const Iterator later = find(socket);
                if (later != end()) {
                    later->readDue = false;
                    m_read(later);
                }
            });
        }
        return bytes;
    }

    // A frame of the connection passed (it was a message, whatever became of it).
    void passed(Iterator connection) { connection->watch.passed(); }
    // A frame of the connection failed (bad CRC, junk); true when the
    // connection has sent nothing else for long: the caller closes it.
    bool failed(Iterator connection) { return connection->watch.failed(nowMs()); }

    // The entry of an open connection, or end().
    Iterator find(QTcpSocket* socket)
    {
        const auto found = m_index.find(socket);
        return found == m_index.end() ? m_list.end() : found->second;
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
    static std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    Iterator oldestOf(const core::IpAddress& sender)
    {
        return std::find_if(m_list.begin(), m_list.end(),
                            [&sender](const Connection& connection) { return connection.sender == sender; });
    }

    // Drops the entry; the socket goes at the next turn. False when it was not open.
    bool forget(QTcpSocket* socket)
    {
        const auto found = m_index.find(socket);
        if (found == m_index.end()) {
            return false;
        }
        const auto held = m_perSender.find(found->second->sender);
        if (--held->second == 0) {
            m_perSender.erase(held);
        }
        m_list.erase(found->second);
        m_index.erase(found);
        socket->disconnect(&m_owner);
        socket->deleteLater();
        return true;
    }

    QObject& m_owner;
    SenderGate& m_gate;
    Read m_read;
    int m_sourceCap = kDefaultSourceCap;
    SourcePace m_pace{kDefaultSourceCap};
    List m_list;
    std::unordered_map<QTcpSocket*, Iterator> m_index;
    std::unordered_map<core::IpAddress, int, core::IpAddressHash> m_perSender;
};

} // namespace dravnik::receivers

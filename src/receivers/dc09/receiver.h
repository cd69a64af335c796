#pragma once

#include "receivers/dc09/framer.h"
#include "receivers/dc09/intake.h"
#include "receivers/dc09/recent_file.h"
#include "receivers/dc09/sia_keys.h"
#include "receivers/open_connections.h"
#include "receivers/report_road.h"
#include "receivers/screening_server.h"
#include "receivers/sender_gate.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class QTcpSocket;

namespace dravnik::receivers {

// The SIA DC-09 input: TCP and UDP on one port. A TCP connection is a
// panel's lasting link that carries many messages; a datagram is one
// message, answered to its sender. Every accepted event takes the report
// road with the message's ACK, which goes out once the message's events are
// journaled. A sender the gate refuses is closed or ignored unanswered, as
// on the other inputs. Runs on the main event loop.
class Dc09Receiver final : public QObject {
    Q_OBJECT

public:
    using CountAtLastTick = std::function<int()>;
    // Tells the operator something (a box); called from the event loop,
    // never from inside a socket's handler.
    using Tell = std::function<void(const std::string& text)>;
    using UtcSeconds = std::function<std::int64_t()>;

    // The file of recent messages lies in `folder`.
    Dc09Receiver(ReportRoad& road, SenderGate& gate, SiaKeyFile& keys, CountAtLastTick countAtLastTick, Tell tell,
                 const std::filesystem::path& folder = {}, QObject* parent = nullptr);
    ~Dc09Receiver() override;

    // Listens for TCP and binds UDP on the same address and port; throws
    // std::runtime_error with the operator's message (nothing stays bound
    // then). Port 0 lets the system choose (see port()).
    void start(const QHostAddress& address, quint16 port);
    // Closes every connection, then both sockets.
    void stop();

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int openConnectionCount() const { return m_connections.size(); }

    // Open connections one sender address may hold, for the connections
    // accepted from now on (kDefaultSourceCap at first).
    void setSourceCap(int cap) { m_connections.setSourceCap(cap); }

    // True when the account reports only encrypted ("!" in the key file), so
    // that a Sur-Gard or UDP report for it is refused; told once per account.
    bool refusesPlain(std::string_view account);

    // The clock of the messages' time stamps; tests set their own. The
    // messages of the last minutes are read back from their file with it.
    void setClock(UtcSeconds clock);

private:
    using Connections = OpenConnections<Dc09Framer>;
    // The way back to a sender: `send` writes an answer (throws when it
    // cannot), `drop` gives up the link (closes a connection), `judged`
    // learns whether a frame was a message at all and says whether the link
    // is hopeless (sends nothing else).
    struct Link {
        std::function<void(const std::string& bytes)> send;
        std::function<void()> drop;
        std::function<bool(bool message)> judged;
    };

    void read(Connections::Iterator connection);
    void readDatagram();
    // False when the sender's link failed and no more of it should be read.
    bool handle(std::string_view frame, const Link& link);
    void journal(const Dc09Verdict& verdict, std::int64_t now, const Link& link);
    void tellLater(const std::string& text);
    void recall();
    // Keeps a journaled message's fingerprint on disk, a second later at most.
    void keep(const Dc09Remembered& remembered);
    void flushRecent();

    ReportRoad& m_road;
    SenderGate& m_gate;
    CountAtLastTick m_countAtLastTick;
    Tell m_tell;
    UtcSeconds m_clock;
    SiaKeyFile& m_keys;
    Dc09Intake m_intake;
    Dc09RecentFile m_recent;
    QTimer m_recentFlush;
    QUdpSocket m_udp;
    Connections m_connections{*this, m_gate, [this](Connections::Iterator connection) { read(connection); }};
    ScreeningServer m_server{[this](const core::IpAddress& sender) { return m_connections.screens(sender); }};
};

} // namespace dravnik::receivers

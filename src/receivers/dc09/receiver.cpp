#include "receivers/dc09/receiver.h"

#include "receivers/accept_retry.h"
#include "receivers/bind_error.h"
#include "receivers/socket_answer.h"
#include "receivers/waiting_datagrams.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace dravnik::receivers {
namespace {

// The fingerprints of journaled messages reach their file this long after at most.
constexpr int kRecentFlushMilliseconds = 1000;
constexpr std::string_view kRecentUnwritable =
    "SIA DC-09: не вдається переписати SiaRecent.txt; повтори повідомлень, що надійдуть одразу після перезапуску, "
    "можуть записатися двічі. ";

} // namespace

Dc09Receiver::Dc09Receiver(ReportRoad& road, SenderGate& gate, SiaKeyFile& keys, CountAtLastTick countAtLastTick,
                           Tell tell, const std::filesystem::path& folder, QObject* parent)
    : QObject(parent), m_road(road), m_gate(gate), m_countAtLastTick(std::move(countAtLastTick)),
      m_tell(std::move(tell)), m_clock([] { return QDateTime::currentSecsSinceEpoch(); }), m_keys(keys),
      m_intake([this](std::string_view account) { return m_keys.find(account); }), m_recent(folder / kSiaRecentFile)
{
    m_recentFlush.setSingleShot(true);
    m_recentFlush.setInterval(kRecentFlushMilliseconds);
    connect(&m_recentFlush, &QTimer::timeout, this, &Dc09Receiver::flushRecent);
    recall();
    connect(&m_server, &QTcpServer::newConnection, this,
            [this] { m_connections.acceptPending(m_server, m_countAtLastTick()); });
    resumeAcceptingAfterErrors(m_server);
    connect(&m_udp, &QUdpSocket::readyRead, this, &Dc09Receiver::readDatagram);
}

Dc09Receiver::~Dc09Receiver()
{
    stop();
}

void Dc09Receiver::setClock(UtcSeconds clock)
{
    m_clock = std::move(clock);
    m_intake = Dc09Intake([this](std::string_view account) { return m_keys.find(account); });
    recall();
}

void Dc09Receiver::recall()
{
    try {
        for (const Dc09Remembered& remembered : m_recent.load(m_clock() - Dc09RepeatMemory::kKeepSeconds)) {
            m_intake.remember(remembered);
        }
    } catch (const std::exception& error) {
        tellLater(std::string(kRecentUnwritable) + error.what());
    }
}

void Dc09Receiver::keep(const Dc09Remembered& remembered)
{
    m_recent.add(remembered);
    if (!m_recentFlush.isActive()) {
        m_recentFlush.start();
    }
}

void Dc09Receiver::flushRecent()
{
    m_recentFlush.stop();
    try {
        if (m_recent.appendedLines() > Dc09RepeatMemory::kMaxRemembered) {
            m_recent.rewrite(m_intake.memory().remembered());
        } else {
            m_recent.flush();
        }
    } catch (const std::exception& error) {
        // Kept for the next message's flush; only a restart before it could miss a resend.
        std::fprintf(stderr, "dravnik: %s: %s\n", std::string(kSiaRecentFile).c_str(), error.what());
    }
}

void Dc09Receiver::start(const QHostAddress& address, quint16 port)
{
    m_server.setListenBacklogSize(1024);
    if (!m_server.listen(address, port)) {
        throw std::runtime_error(bindErrorMessage(m_server.serverError(), m_server.errorString()));
    }
    if (!m_udp.bind(address, m_server.serverPort(), QAbstractSocket::DontShareAddress)) {
        const std::string message = bindErrorMessage(m_udp.error(), m_udp.errorString());
        m_server.close();
        throw std::runtime_error(message);
    }
}

void Dc09Receiver::stop()
{
    m_connections.closeAll();
    m_server.close();
    m_udp.close();
    if (m_recent.hasPending()) {
        flushRecent();
    }
}

void Dc09Receiver::read(Connections::Iterator connection)
{
    QTcpSocket* socket = connection->socket;
    // The list may have changed since this sender connected.
    if (!m_gate.admits(connection->sender)) {
        m_connections.close(socket);
        return;
    }
    const QByteArray bytes = m_connections.readShare(connection);
    // The road answers after the turn's journal lines are durable; by then
    // the connection may be gone.
    const QPointer<QTcpSocket> target(socket);
    const Link link{[target](const std::string& answer) { sendAnswer(target, answer); },
                    [this, target] {
                        // Later: the connection's framer may be cutting this very read.
                        QTimer::singleShot(0, this, [this, target] {
                            if (!target.isNull()) {
                                m_connections.close(target.data());
                            }
                        });
                    },
                    [this, connection](bool message) {
                        if (message) {
                            m_connections.passed(connection);
                            return false;
                        }
                        return m_connections.failed(connection);
                    }};
    connection->state.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                            [&](std::string_view frame) { return handle(frame, link); });
}

void Dc09Receiver::readDatagram()
{
    readWaitingDatagrams(m_udp, m_gate, [this](const QNetworkDatagram& datagram) {
        const QByteArray bytes = datagram.data();
        const Link link{[this, sender = datagram.senderAddress(),
                         senderPort = static_cast<quint16>(datagram.senderPort())](const std::string& answer) {
                            const auto size = static_cast<qint64>(answer.size());
                            if (m_udp.writeDatagram(answer.data(), size, sender, senderPort) != size) {
                                throw std::runtime_error(m_udp.errorString().toStdString());
                            }
                        },
                        [] {}, [](bool) { return false; }};
        handle(datagramFrame(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), link);
    });
}

bool Dc09Receiver::handle(std::string_view frame, const Link& link)
{
    const std::int64_t now = m_clock();
    const Dc09Verdict verdict = m_intake.take(frame, now);
    if (!verdict.notice.empty()) {
        tellLater(verdict.notice);
    }
    if (link.judged(!verdict.malformed)) {
        link.drop();
        return false;
    }
    try {
        switch (verdict.kind) {
        case Dc09Verdict::Kind::Events: journal(verdict, now, link); break;
        case Dc09Verdict::Kind::LinkTest:
            m_road.linkTest(verdict.account);
            link.send(verdict.answer);
            break;
        case Dc09Verdict::Kind::Repeat:
        case Dc09Verdict::Kind::Refused: link.send(verdict.answer); break;
        }
    } catch (const std::exception&) {
        link.drop();
        return false;
    }
    return true;
}

void Dc09Receiver::journal(const Dc09Verdict& verdict, std::int64_t now, const Link& link)
{
    // The ACK goes out when the last of the message's events is on disk; a
    // message the journal did not take is answered NAK, once, so that the
    // sender tries again at once.
    enum class State { Waiting, Acknowledged, Refused };
    struct Progress {
        std::size_t waiting;
        State state = State::Waiting;
    };
    const auto progress = std::make_shared<Progress>(Progress{verdict.lines.size()});
    const ReplyWriter acknowledge = [this, progress, verdict, now, link](std::string_view answer) {
        if (--progress->waiting == 0 && progress->state == State::Waiting) {
            link.send(std::string(answer));
            progress->state = State::Acknowledged;
            if (const std::optional<Dc09Remembered> remembered = m_intake.acknowledged(verdict, now)) {
                keep(*remembered);
            }
        }
    };
    const FrameDone done = [progress, now, link, framing = verdict.framing](const ReportResult& result) {
        if (result.outcome == ReportOutcome::Accepted || progress->state != State::Waiting) {
            return;
        }
        progress->state = State::Refused;
        try {
            link.send(Dc09Intake::refusal(now, framing));
        } catch (const std::exception&) {
            link.drop();
        }
    };
    for (const std::string& line : verdict.lines) {
        m_road.takeSiaEvent(line, verdict.links, verdict.answer, acknowledge, done);
    }
}

bool Dc09Receiver::refusesPlain(std::string_view account)
{
    std::string notice;
    if (!m_intake.refusesPlain(account, notice)) {
        return false;
    }
    if (!notice.empty()) {
        tellLater(notice);
    }
    return true;
}

void Dc09Receiver::tellLater(const std::string& text)
{
    // A box opened here would run the event loop inside a socket's handler.
    QTimer::singleShot(0, this, [this, text] { m_tell(text); });
}

} // namespace dravnik::receivers

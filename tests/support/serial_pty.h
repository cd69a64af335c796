#pragma once

#include "support/event_loop_wait.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace dravnik::testing {

// A pair of connected pseudo-terminals made by socat: what is written to one
// end comes out of the other, as on a null-modem cable.
class PtyPair final {
public:
    PtyPair()
    {
        m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("pty,raw,echo=0,link=") + QString::fromStdString(m_dir.path() / "a"),
                       QStringLiteral("pty,raw,echo=0,link=") + QString::fromStdString(m_dir.path() / "b")});
        m_ready = m_socat.waitForStarted(10000) && waitFor([this] {
            return std::filesystem::exists(m_dir.path() / "a") && std::filesystem::exists(m_dir.path() / "b");
        });
    }
    ~PtyPair() { cut(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ready() const { return m_ready; }
    std::string a() const { return (m_dir.path() / "a").string(); }
    std::string b() const { return (m_dir.path() / "b").string(); }

    // Pulls the cable: both ends vanish.
    void cut()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.kill();
            m_socat.waitForFinished(10000);
        }
    }

private:
    TempDir m_dir;
    QProcess m_socat;
    bool m_ready = false;
};

// The far end of the line (an alarm receiver or the monitoring station) on
// a plain descriptor, so that a helper thread may write to it as well.
class PtyPeer final {
public:
    explicit PtyPeer(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~PtyPeer()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ready() const { return m_fd >= 0; }
    bool send(std::string_view bytes) const
    {
        return ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Everything received so far, kept across calls.
    const std::string& received()
    {
        char buffer[4096];
        for (ssize_t got = ::read(m_fd, buffer, sizeof buffer); got > 0; got = ::read(m_fd, buffer, sizeof buffer)) {
            m_received.append(buffer, static_cast<std::size_t>(got));
        }
        return m_received;
    }
    // Waits until at least `count` bytes have come.
    bool waitReceived(std::size_t count)
    {
        return waitFor([&] { return received().size() >= count; });
    }
    void forget() { m_received.clear(); }

private:
    int m_fd;
    std::string m_received;
};

} // namespace dravnik::testing

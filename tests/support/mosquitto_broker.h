#pragma once

#include "support/free_ports.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace dravnik::testing {

// A real Mosquitto broker for one test: its configuration, password file,
// log and saved state in the test's own folder, a free loopback port, and a
// process group of its own that stop() ends. It keeps its sessions across a
// stop and a start, as an installed broker does.
class MosquittoBroker final {
public:
    struct Account {
        std::string user;
        std::string password;
    };
    // The listener then speaks TLS only, with this certificate and key.
    struct Tls {
        std::filesystem::path certificate;
        std::filesystem::path key;
    };

    explicit MosquittoBroker(std::filesystem::path folder, std::optional<Account> account = std::nullopt,
                             std::optional<Tls> tls = std::nullopt)
        : m_folder(std::move(folder)), m_port(freeTcpPort())
    {
        std::filesystem::create_directories(m_folder);
        std::ofstream config(m_folder / "mosquitto.conf");
        config << "listener " << m_port << " 127.0.0.1\n";
        if (tls) {
            config << "certfile " << tls->certificate.string() << "\nkeyfile " << tls->key.string() << "\n";
        }
        config << "persistence true\npersistence_location " << m_folder.string() << "/\n"
               << "max_queued_messages 100000\n"
               << "log_dest file " << (m_folder / "mosquitto.log").string() << "\n";
        if (const passwd* me = ::getpwuid(::geteuid()); me != nullptr) {
            config << "user " << me->pw_name << "\n"; // stay who we are, even as root
        }
        if (account) {
            const std::filesystem::path passwords = m_folder / "passwords";
            QProcess::execute(QStringLiteral("mosquitto_passwd"),
                              {QStringLiteral("-b"), QStringLiteral("-c"), QString::fromStdString(passwords.string()),
                               QString::fromStdString(account->user), QString::fromStdString(account->password)});
            config << "allow_anonymous false\npassword_file " << passwords.string() << "\n";
        } else {
            config << "allow_anonymous true\n";
        }
        m_process.setChildProcessModifier([] { ::setsid(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts (again, on the same port) and waits until it takes connections.
    bool start()
    {
        m_process.start(QStringLiteral("/usr/sbin/mosquitto"),
                        {QStringLiteral("-c"), QString::fromStdString((m_folder / "mosquitto.conf").string())});
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200)) {
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    // Ends the broker and everything it started, and waits for it.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(-static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000)) {
            ::kill(-static_cast<pid_t>(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const { return m_port; }
    // "mqtt://CREDENTIALS@127.0.0.1:PORT/PREFIX"
    QString url(const QString& credentials = {}, const QString& prefix = QStringLiteral("dravnik")) const
    {
        const QString login = credentials.isEmpty() ? QString() : credentials + QLatin1Char('@');
        return QStringLiteral("mqtt://") + login + QStringLiteral("127.0.0.1:") + QString::number(m_port) +
               QLatin1Char('/') + prefix;
    }

private:
    std::filesystem::path m_folder;
    quint16 m_port;
    QProcess m_process;
};

} // namespace dravnik::testing

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <utility>

namespace dravnik::sim {

// One link of a simulated peer to the console: a TCP connection, a UDP
// socket or a serial port. opened() or failed() always come after open()
// has returned, never inside it.
class Channel : public QObject {
    Q_OBJECT

public:
    // name heads every failure message: "TCP 127.0.0.1:5555", "serial port /dev/ttyS1".
    explicit Channel(QString name, QObject* parent = nullptr)
        : QObject(parent)
        , m_name(std::move(name))
    {
    }

    virtual void open() = 0;
    virtual void send(const QByteArray& bytes) = 0;

Q_SIGNALS:
    void opened();
    void arrived(const QByteArray& bytes); // UDP: exactly one datagram
    void failed(const QString& reason);    // at most once; the channel is then dead

protected:
    void fail(const QString& reason)
    {
        if (!m_failed) {
            m_failed = true;
            Q_EMIT failed(m_name + QStringLiteral(": ") + reason);
        }
    }

private:
    QString m_name;
    bool m_failed = false;
};

} // namespace dravnik::sim

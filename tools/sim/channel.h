#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace dravnik::sim {

// One link of a simulated peer to the console: a TCP connection, a UDP
// socket or a serial port. opened() or failed() always come after open()
// has returned, never inside it.
class Channel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void open() = 0;
    virtual void send(const QByteArray& bytes) = 0;

Q_SIGNALS:
    void opened();
    void arrived(const QByteArray& bytes); // UDP: exactly one datagram
    void failed(const QString& reason);    // at most once; the channel is then dead
};

} // namespace dravnik::sim

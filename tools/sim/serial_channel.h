#pragma once

#include "sim/channel.h"

#include <QSerialPort>

namespace dravnik::sim {

// A serial port (a real one or a pseudo-terminal), 8N1, no flow control.
class SerialChannel final : public Channel {
    Q_OBJECT

public:
    SerialChannel(const QString& portName, int baud, QObject* parent = nullptr);

    void open() override;
    void send(const QByteArray& bytes) override;

    // drained() follows once every byte written so far has left.
    void drain();

Q_SIGNALS:
    void drained();

private:
    QSerialPort m_port;
    bool m_draining = false;
};

} // namespace dravnik::sim

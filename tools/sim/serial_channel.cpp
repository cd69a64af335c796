#include "sim/serial_channel.h"

namespace dravnik::sim {

SerialChannel::SerialChannel(const QString& portName, int baud, QObject* parent)
    : Channel(QStringLiteral("serial port ") + portName, parent)
{
    m_port.setPortName(portName);
    m_port.setBaudRate(baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    connect(&m_port, &QSerialPort::readyRead, this, [this] { Q_EMIT arrived(m_port.readAll()); });
    connect(&m_port, &QSerialPort::bytesWritten, this, [this] {
        if (m_draining && m_port.bytesToWrite() == 0) {
            m_draining = false;
            Q_EMIT drained();
        }
    });
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A vanished far end reports a read error again and again: close at
        // the first error so the loop stays calm.
        if (error != QSerialPort::NoError && m_port.isOpen()) {
            const QString reason = m_port.errorString();
            m_port.close();
            fail(reason);
        }
    });
}

void SerialChannel::open()
{
    const bool isOpen = m_port.open(QIODevice::ReadWrite);
    const QString reason = m_port.errorString();
    QMetaObject::invokeMethod(
        this,
        [this, isOpen, reason] {
            if (isOpen) {
                Q_EMIT opened();
            } else {
                fail(reason);
            }
        },
        Qt::QueuedConnection);
}

void SerialChannel::send(const QByteArray& bytes)
{
    m_port.write(bytes);
}

void SerialChannel::drain()
{
    if (!m_port.isOpen() || m_port.bytesToWrite() == 0) {
        QMetaObject::invokeMethod(this, [this] { Q_EMIT drained(); }, Qt::QueuedConnection);
        return;
    }
    m_draining = true;
}

} // namespace dravnik::sim

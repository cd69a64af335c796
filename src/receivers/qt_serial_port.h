#pragma once

#include "core/serial_port.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <deque>
#include <string>

namespace dravnik::receivers {

// A serial port on QSerialPort, driven by the event loop. Arriving bytes are
// cut into chunks at a quiet gap of about three character times (at least
// 1 ms) or at 400 bytes, so one read gives what one sender's write carried.
class QtSerialPort final : public QObject, public core::SerialPort {
    Q_OBJECT

public:
    // The name and rate a port has until it is first configured.
    inline static constexpr const char* kInitialName = "COM2";
    inline static constexpr int kInitialBaudRate = 9600;
    inline static constexpr qsizetype kMaxChunk = 400;

    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool open() override;
    bool close() override;
    bool connected() const override;
    void setPortName(const std::string& name) override;
    std::string portName() const override;
    void setBaudRate(int bitsPerSecond) override;
    int baudRate() const override;
    void write(std::string_view bytes) override;
    std::string read(std::size_t maxBytes) override;

private:
    void onReadyRead();
    void onQuiet();
    void onError(QSerialPort::SerialPortError error);
    void pushChunk(QByteArray bytes);
    void setModemLines(bool raised);
    int quietGapMilliseconds() const;

    QSerialPort m_port;
    QTimer m_quiet;
    std::string m_name = kInitialName;
    int m_baudRate = kInitialBaudRate;
    QByteArray m_pending;
    std::deque<QByteArray> m_chunks;
    bool m_ignoreErrors = false;
    bool m_failed = false;
};

} // namespace dravnik::receivers

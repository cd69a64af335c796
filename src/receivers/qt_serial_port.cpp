#include "receivers/qt_serial_port.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace dravnik::receivers {

namespace {

// 10 bits per character: start, 8 data, stop.
constexpr int kBitsPerCharacter = 10;
constexpr int kQuietCharacters = 3;

const char* openFailureText(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return core::kSerialNoSuchPort;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError: return core::kSerialPortBusy;
    default: return core::kSerialSetCommState;
    }
}

} // namespace

QtSerialPort::QtSerialPort(QObject* parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setTimerType(Qt::PreciseTimer);
    connect(&m_quiet, &QTimer::timeout, this, &QtSerialPort::onQuiet);
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort()
{
    close();
}

bool QtSerialPort::open()
{
    if (m_port.isOpen()) {
        return true;
    }
    if (m_name.empty()) {
        throw core::SerialError(core::kSerialNoSuchPort);
    }
    m_port.setPortName(QString::fromStdString(m_name));
    m_port.setBaudRate(m_baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    m_ignoreErrors = true; // a failed open is reported by the throw below
    const bool opened = m_port.open(QIODevice::ReadWrite);
    m_ignoreErrors = false;
    if (!opened) {
        const QSerialPort::SerialPortError error = m_port.error();
        m_port.clearError();
        throw core::SerialError(openFailureText(error));
    }
    m_failed = false;
    setModemLines(true);
    if (m_failed) {
        close();
        throw core::SerialError(core::kSerialSetCommState);
    }
    return true;
}

bool QtSerialPort::close()
{
    m_quiet.stop();
    m_pending.clear();
    m_chunks.clear();
    if (m_port.isOpen()) {
        setModemLines(false);
        m_port.close();
        m_port.clearError();
    }
    return true;
}

bool QtSerialPort::connected() const
{
    return m_port.isOpen();
}

void QtSerialPort::setPortName(const std::string& name)
{
    if (m_port.isOpen()) {
        throw core::SerialError(core::kSerialPropertiesLocked);
    }
    m_name = name;
}

std::string QtSerialPort::portName() const
{
    return m_name;
}

void QtSerialPort::setBaudRate(int bitsPerSecond)
{
    m_baudRate = bitsPerSecond;
    if (m_port.isOpen()) {
        m_port.setBaudRate(bitsPerSecond);
    }
}

int QtSerialPort::baudRate() const
{
    return m_baudRate;
}

void QtSerialPort::write(std::string_view bytes)
{
    if (!m_port.isOpen()) {
        throw core::SerialError(core::kSerialWriteFailed);
    }
    m_failed = false;
    const auto size = static_cast<qint64>(bytes.size());
    const qint64 written = m_port.write(bytes.data(), size);
    // QSerialPort only queues the bytes; hand them to the driver now, without
    // waiting for the line, so the answer leaves before the next event.
    if (written == size) {
        m_port.flush();
    }
    if (written != size || m_failed) {
        throw core::SerialError(core::kSerialWriteFailed);
    }
}

std::string QtSerialPort::read(std::size_t maxBytes)
{
    if (m_chunks.empty()) {
        return {};
    }
    QByteArray& oldest = m_chunks.front();
    const qsizetype take = std::min<qsizetype>(oldest.size(), static_cast<qsizetype>(maxBytes));
    std::string result(oldest.constData(), static_cast<std::size_t>(take));
    oldest.remove(0, take);
    if (oldest.isEmpty()) {
        m_chunks.pop_front();
    }
    return result;
}

void QtSerialPort::onReadyRead()
{
    m_pending.append(m_port.readAll());
    int complete = 0;
    while (m_pending.size() >= kMaxChunk) {
        m_chunks.push_back(m_pending.first(kMaxChunk));
        m_pending.remove(0, kMaxChunk);
        ++complete;
    }
    if (m_pending.isEmpty()) {
        m_quiet.stop();
    } else {
        m_quiet.start(quietGapMilliseconds());
    }
    // Listeners may close the port; the chunks are queued before anyone hears of them.
    for (int i = 0; i < complete; ++i) {
        received();
    }
}

void QtSerialPort::onQuiet()
{
    if (m_pending.isEmpty()) {
        return;
    }
    m_chunks.push_back(std::exchange(m_pending, {}));
    received();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_ignoreErrors) {
        return;
    }
    m_failed = true;
    // A vanished device reports read errors in a busy loop until closed.
    if (m_port.isOpen()) {
        qWarning("serial port %s closed after an error: %s", m_name.c_str(), qUtf8Printable(m_port.errorString()));
        close();
        // Not from inside the port's own error report: whoever listens may
        // open a box and run a loop of its own.
        const std::string message = error == QSerialPort::WriteError ? core::kSerialWriteFailed : core::kSerialReadFailed;
        QTimer::singleShot(0, this, [this, message] { lost(message); });
    }
}

void QtSerialPort::setModemLines(bool raised)
{
    // A pseudo-terminal has no modem lines ("Inappropriate ioctl"); that is
    // no failure of the port. Anything else is.
    m_ignoreErrors = true;
    const auto check = [this](bool ok) {
        if (!ok && m_port.error() != QSerialPort::UnsupportedOperationError) {
            m_failed = true;
        }
        m_port.clearError();
    };
    check(m_port.setDataTerminalReady(raised));
    check(m_port.setRequestToSend(raised));
    m_ignoreErrors = false;
}

int QtSerialPort::quietGapMilliseconds() const
{
    const int rate = std::max(m_baudRate, 1);
    const int gap = (kQuietCharacters * kBitsPerCharacter * 1000 + rate - 1) / rate;
    return std::max(gap, 1);
}

} // namespace dravnik::receivers

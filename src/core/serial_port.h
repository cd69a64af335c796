#pragma once

#include "core/controls.h"
#include "core/signal.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// An error of the serial port, with the operator's message as what().
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operator's messages for serial port failures ("СОМ" in Cyrillic).
inline constexpr const char* kSerialNoSuchPort = "Спроба відкрити неіснуючий СОМ-порт";
inline constexpr const char* kSerialPortBusy = "Порт зайнятий іншою програмою";
inline constexpr const char* kSerialSetupComm = "Помилка функції SetupComm";
inline constexpr const char* kSerialSetCommState = "Помилка функції SetCommState";
inline constexpr const char* kSerialSetCommTimeouts = "Помилка функції SetCommTimeouts";
inline constexpr const char* kSerialWriteFailed = "Помилка запису в порт";
inline constexpr const char* kSerialReadFailed = "Помилка читання з порта";
inline constexpr const char* kSerialRegistry = "Помилка звернення до системного реєстру";
inline constexpr const char* kSerialPropertiesLocked = "Неможна змінювати властивості, доки порт відкритий";

// The fifteen rates of both baud lists; index 12 (115200) is the default.
inline constexpr std::array<int, 15> kBaudRates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};
inline constexpr int kDefaultBaudIndex = 12;
std::vector<std::string> baudRateItems();

// A start with no rate selected is refused rather than run at a guessed rate.
inline constexpr const char* kSerialNoBaudRate = "Не вибрано швидкість порту";

// What the serial receiver and the retransmitter need of a serial port:
// 8 data bits, no parity, 1 stop bit, DTR and RTS raised while open.
// Incoming bytes are framed into chunks: a chunk ends when the line goes
// quiet, or at 400 bytes; `received` tells that a chunk is waiting.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool open() = 0;  // true when open (also when it already was); throws SerialError
    virtual bool close() = 0; // true when closed (also when it already was)
    virtual bool connected() const = 0;
    virtual void setPortName(const std::string& name) = 0; // throws SerialError while open
    virtual std::string portName() const = 0;
    virtual void setBaudRate(int bitsPerSecond) = 0;
    virtual int baudRate() const = 0;
    virtual void write(std::string_view bytes) = 0; // throws SerialError
    // Up to maxBytes of the oldest waiting chunk (what is left of it stays
    // for the next read); empty when nothing waits.
    virtual std::string read(std::size_t maxBytes) = 0;

    Signal<> received;
    // The port closed itself after a failure (a pulled adapter, a vanished
    // far end); the operator's message. Told later, from the event loop.
    Signal<const std::string&> lost;
};

// The start both serial inputs share: close the port, give it the name
// selected in portList and the rate selected in baudList, open it. Throws
// SerialError; a baud list without a selection is refused before the port is
// touched.
bool reopenWithSelection(SerialPort& port, const Control& portList, const Control& baudList);

} // namespace dravnik::core

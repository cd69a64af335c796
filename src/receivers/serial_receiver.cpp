#include "receivers/serial_receiver.h"

#include <cstddef>
#include <optional>

namespace dravnik::receivers {

namespace {

constexpr std::size_t kReadLimit = 400;
constexpr const char* kAutoConnectHint = "Автоматично підключити канал при старті програми";
constexpr const char* kLinkSlot = "serial-receiver";
constexpr const char* kReceiverSilent = "Приймач на COM-порту мовчить!";

} // namespace

void SerialReceiver::defineControls(core::ControlSet& controls)
{
    controls.add({.name = "CB_CON_COM", .caption = "A", .hint = kAutoConnectHint});
    controls.add({.name = "Label1", .caption = "Порт:", .hint = "Device manager"});
    controls.add({.name = "cbPort"});
    controls.add({.name = "ButtonStart", .caption = "Старт"});
    controls.add({.name = "Label2", .caption = "Швидкість:", .hint = "Device Manager"});
    controls.add({.name = "cbBaudRate", .itemIndex = core::kDefaultBaudIndex, .items = core::baudRateItems()});
    controls.add({.name = "ButtonStop", .caption = "Стоп", .enabled = false});
}

SerialReceiver::SerialReceiver(core::SerialPort& port, core::ControlSet& controls, core::SoundPlayer& sounds,
                               core::StatusWarnings& warnings, ReportRoad& road)
    : m_port(port), m_controls(controls), m_sounds(sounds), m_warnings(warnings), m_road(road),
      m_portList(controls.at("cbPort")),
      m_baudList(controls.at("cbBaudRate")), m_start(controls.at("ButtonStart")), m_stop(controls.at("ButtonStop"))
{
    m_port.received.connect([this] { BComPort1RxChar(); });
    // The controls must not claim a port that is gone; Stop still knows.
    m_port.lost.connect([this](const std::string&) {
        EnableSerialControls();
        forgetReceiver();
    });
}

void SerialReceiver::ButtonStartClick()
{
    if (!core::reopenWithSelection(m_port, m_portList, m_baudList)) {
        return;
    }
    m_started = true;
    forgetReceiver();
    m_sounds.play(core::Sound::Question);
    DisableSerialControls();
    m_port.write("1");
}

void SerialReceiver::ButtonStopClick()
{
    // A port that closed itself after a failure (say, a USB adapter pulled
    // out) just needs its controls back; opening it again would only fail.
    const bool lost = m_started && !m_port.connected();
    if (!lost && m_port.open()) {
        m_port.close();
    }
    m_started = false;
    forgetReceiver();
    m_sounds.play(core::Sound::Exclamation);
    EnableSerialControls();
}

void SerialReceiver::DisableSerialControls()
{
    m_controls.setEnabled(m_start, false);
    m_controls.setEnabled(m_portList, false);
    m_controls.setEnabled(m_baudList, false);
    m_controls.setEnabled(m_stop, true);
}

void SerialReceiver::EnableSerialControls()
{
    m_controls.setEnabled(m_start, true);
    m_controls.setEnabled(m_portList, true);
    m_controls.setEnabled(m_baudList, true);
    m_controls.setEnabled(m_stop, false);
}

void SerialReceiver::BComPort1RxChar()
{
    // A failed report (journal or answer) is dropped unanswered inside the
    // road; the port keeps receiving, so the receiver's resend gets through.
    const ReplyWriter reply = [this](std::string_view bytes) { m_port.write(bytes); };
    const FrameDone done = [this](const ReportResult& result) {
        if (result.outcome != ReportOutcome::NotReport && m_link.spoke(result.outcome == ReportOutcome::Heartbeat)) {
            m_warnings.clear(kLinkSlot);
        }
    };
    m_framer.append(m_port.read(kReadLimit));
    while (const std::optional<std::string_view> frame = m_framer.next()) {
        m_road.takeSerialFrame(*frame, reply, done);
    }
}

void SerialReceiver::secondPassed()
{
    if (m_port.connected() && m_link.secondPassed()) {
        m_warnings.set(kLinkSlot, kReceiverSilent);
        if (m_controls.at("CB_Sounds").checked) {
            m_sounds.play(core::Sound::FaultWave);
        }
    }
}

void SerialReceiver::forgetReceiver()
{
    m_link.reset();
    m_warnings.clear(kLinkSlot);
}

} // namespace dravnik::receivers

#include "retransmit/retransmitter.h"

#include "core/journal_line.h"
#include "retransmit/heartbeat_line.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dravnik::retransmit {

namespace {

constexpr const char* kGroupCaption = "COM-port ретранслятор";
constexpr std::size_t kAnswerReadLimit = 140;
constexpr char kAck = '\x06';
constexpr char kNak = '\x15';

// The period edit holds digits only; anything else (empty included) is no number.
std::optional<int> parsePeriod(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '-' || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void Retransmitter::defineControls(core::ControlSet& controls)
{
    controls.add({.name = "GB_RerPort", .caption = kGroupCaption});
    controls.add({.name = "CB_CON_RET", .caption = "A", .hint = "Автоматично підключити канал при старті програми"});
    controls.add({.name = "Label5", .caption = "Порт:", .hint = "Device manager"});
    controls.add({.name = "cbRetPort"});
    controls.add({.name = "RetButtonStart", .caption = "Старт"});
    controls.add({.name = "Label4", .caption = "Швидкість:", .hint = "Device Manager"});
    controls.add({.name = "cbRetBaudRate", .itemIndex = core::kDefaultBaudIndex, .items = core::baudRateItems()});
    controls.add({.name = "RetButtonStop", .caption = "Стоп", .enabled = false});
    controls.add({.name = "CB_RetNotTests", .caption = "Не транслювати тести (код 602)"});
    controls.add({.name = "sCheckHeartEn", .hint = "Дозволити тестові передачі для пультової програми"});
    controls.add({.name = "AdvEditPerHeart",
                  .hint = "Періодичність передачі в мілісекундах",
                  .text = "11234",
                  .maxLength = 5});
}

Retransmitter::Retransmitter(core::SerialPort& port, const core::Journal& journal, core::ControlSet& controls,
                             core::SoundPlayer& sounds, core::IntervalTimer& heartbeatTimer, core::Defer defer)
    : m_port(port), m_journal(journal), m_controls(controls), m_sounds(sounds), m_heartbeatTimer(heartbeatTimer),
      m_defer(std::move(defer)), m_group(controls.at("GB_RerPort")), m_portList(controls.at("cbRetPort")),
      m_baudList(controls.at("cbRetBaudRate")), m_start(controls.at("RetButtonStart")),
      m_stop(controls.at("RetButtonStop")), m_notTests(controls.at("CB_RetNotTests")),
      m_heartbeatOn(controls.at("sCheckHeartEn")), m_heartbeatPeriod(controls.at("AdvEditPerHeart"))
{
    m_port.received.connect([this] { BRetComPortRxChar(); });
    // The buttons must not claim a station port that is gone.
    m_port.lost.connect([this](const std::string&) {
        m_controls.setEnabled(m_start, true);
        m_controls.setEnabled(m_stop, false);
    });
}

void Retransmitter::RetButtonStartClick()
{
    if (core::reopenWithSelection(m_port, m_portList, m_baudList)) {
        m_sounds.play(core::Sound::Question);
        m_controls.setEnabled(m_start, false);
        m_controls.setEnabled(m_stop, true);
    }
    // The cursor stays: lines journaled while the port was closed go out now.
    endHeartbeatExchange();
    m_wait = 0;
}

void Retransmitter::RetButtonStopClick()
{
    m_port.close();
    m_sounds.play(core::Sound::Exclamation);
    m_controls.setEnabled(m_start, true);
    m_controls.setEnabled(m_stop, false);
}

void Retransmitter::Timer_RetTimer()
{
    m_controls.setCaption(m_group, std::string(kGroupCaption) + " (" + std::to_string(m_journal.lineCount()) + "|" +
                                       std::to_string(m_follower.cursor()) + "|" + std::to_string(m_wait) + ")");
    if (!m_port.connected()) {
        return;
    }
    if (!m_follower.pending()) {
        m_wait = 0;
        return;
    }
    m_follower.restartIfEmptied();
    if (m_wait != 0 && m_wait != kResendTicks) {
        ++m_wait;
        return;
    }
    // The heartbeat's answer is still due: a line sent now would lose its ACK.
    if (m_heartbeatBusy || m_follower.available() == 0) {
        return;
    }
    m_wait = 1;
    const std::string& journalLine = m_follower.line();
    const std::optional<std::string> line = core::forwardedLine(journalLine);
    if (!line || (m_notTests.checked && core::isPeriodicTest(journalLine))) {
        skipLine();
        return;
    }
    m_port.write(*line);
}

void Retransmitter::BRetComPortRxChar()
{
    const std::string answer = m_port.read(kAnswerReadLimit);
    if (answer.empty()) {
        return;
    }
    if (m_heartbeatBusy) {
        if (answer.find_first_of(std::string_view("\x06\x15", 2)) != std::string::npos) {
            endHeartbeatExchange();
        }
        return;
    }
    // Nothing awaits an answer: a stray byte must not pass for a line's ACK.
    if (m_wait == 0 || !m_follower.pending()) {
        return;
    }
    if (answer.front() == kAck) {
        m_follower.advance();
        m_wait = 0;
    } else if (answer.front() == kNak) {
        m_wait = kResendTicks; // sent again on the next tick
    }
}

void Retransmitter::TimerHeartbeatTimer()
{
    if (!m_port.connected()) {
        return;
    }
    const std::optional<int> period = parsePeriod(m_heartbeatPeriod.text);
    if (!period) {
        throw std::runtime_error("'" + m_heartbeatPeriod.text + "' не є цілим числом");
    }
    m_heartbeatTimer.setInterval(*period);
    if (!m_heartbeatOn.checked || m_wait != 0 || m_follower.pending() || m_heartbeatBusy) {
        return;
    }
    m_heartbeatBusy = true;
    const unsigned exchange = ++m_exchange;
    try {
        m_port.write(kHeartbeatLine);
    } catch (...) {
        endHeartbeatExchange(); // a failed write must not leave the ACKs ignored
        throw;
    }
    // Without an answer the exchange ends after a while, and lines flow again.
    m_defer(kHeartbeatAnswerMilliseconds, [this, exchange, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired() && exchange == m_exchange) {
            endHeartbeatExchange();
        }
    });
}

bool Retransmitter::forwarding() const
{
    return m_port.connected() && m_follower.pending();
}

void Retransmitter::skipLine()
{
    m_follower.advance();
    m_wait = 0;
}

void Retransmitter::endHeartbeatExchange()
{
    m_heartbeatBusy = false;
    ++m_exchange;
}

} // namespace dravnik::retransmit

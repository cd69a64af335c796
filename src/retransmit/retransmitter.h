#pragma once

#include "core/controls.h"
#include "core/journal.h"
#include "core/journal_follower.h"
#include "core/serial_port.h"
#include "core/sounds.h"
#include "core/timer.h"

#include <memory>

namespace dravnik::retransmit {

// Forwards every journal line to the monitoring station on a second serial
// port, one line at a time: a line goes out when it comes due, is sent again
// every 3 s until the station answers 0x06 (at once after a 0x15), and the
// cursor then moves on. Only an answer that comes while a line awaits one
// counts for it. The journal is the queue, so nothing is lost while the
// station is silent. When there is nothing to forward, an optional heartbeat
// keeps the station informed that the desk is alive; while its answer is due
// no line goes out, so the two answers cannot be mistaken for each other.
class Retransmitter final {
public:
    static constexpr int kTickMilliseconds = 100;           // Timer_Ret
    static constexpr int kFirstHeartbeatMilliseconds = 3000; // TimerHeartbeat until its first tick
    static constexpr int kResendTicks = 30;
    // A station may answer a heartbeat late (slow rates, a busy program); the
    // first 0x06 or 0x15 within this time is the heartbeat's.
    static constexpr int kHeartbeatAnswerMilliseconds = 1500;

    static void defineControls(core::ControlSet& controls);

    // Listens to the port's chunks; the port must not outlive this object
    // while it can still deliver them.
    Retransmitter(core::SerialPort& port, const core::Journal& journal, core::ControlSet& controls,
                  core::SoundPlayer& sounds, core::IntervalTimer& heartbeatTimer, core::Defer defer);

    // Both throw core::SerialError with the operator's message.
    void RetButtonStartClick();
    void RetButtonStopClick();

    // The 100 ms tick. Throws core::SerialError when the line cannot be
    // written; it then counts as sent and goes out again 3 s later.
    void Timer_RetTimer();
    // A chunk from the station.
    void BRetComPortRxChar();
    // Throws std::runtime_error when AdvEditPerHeart holds no number, and
    // core::SerialError when the heartbeat cannot be written.
    void TimerHeartbeatTimer();

    int RetransmitCursor() const { return m_follower.cursor(); }
    int RetransmitWait() const { return m_wait; }
    bool HeartbeatBusy() const { return m_heartbeatBusy; }
    // At start-up: lines already in the journal are not forwarded.
    void setRetransmitCursor(int cursor) { m_follower.setCursor(cursor); }

    // Port open and lines still to forward: the day's journal must not move
    // into history yet.
    bool forwarding() const;

private:
    void skipLine();
    void endHeartbeatExchange();

    core::SerialPort& m_port;
    const core::Journal& m_journal;
    core::ControlSet& m_controls;
    core::SoundPlayer& m_sounds;
    core::IntervalTimer& m_heartbeatTimer;
    core::Defer m_defer;
    core::Control& m_group;
    core::Control& m_portList;
    core::Control& m_baudList;
    core::Control& m_start;
    core::Control& m_stop;
    core::Control& m_notTests;
    core::Control& m_heartbeatOn;
    core::Control& m_heartbeatPeriod;

    core::JournalFollower m_follower{m_journal};
    int m_wait = 0;
    bool m_heartbeatBusy = false;
    // Tells a deferred end of a heartbeat exchange that belongs to an earlier
    // exchange (answered, or the port restarted since) to do nothing.
    unsigned m_exchange = 0;
    // Deferred tasks check this, so they are harmless after destruction.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace dravnik::retransmit

#pragma once

namespace dravnik::receivers {

// Watches the link to an alarm receiver that sends heartbeats. Once it has
// sent one, a silence longer than three of its own heartbeat periods (never
// less than kMinimumSilenceSeconds) means the link is dead. Time is counted
// in the desk's one-second ticks, so a clock set back changes nothing.
class ReceiverLink final {
public:
    static constexpr int kMinimumSilenceSeconds = 90;
    static constexpr int kPeriodsOfSilence = 3;

    // Any frame from the receiver, a heartbeat or not. True when the link
    // had been silent: it speaks again.
    bool spoke(bool heartbeat);
    // One second passed while the input runs. True once, when the silence
    // has just grown too long.
    bool secondPassed();
    // The input started or stopped: nothing is known of the receiver.
    void reset() { *this = ReceiverLink{}; }

    bool silent() const { return m_silent; }
    // The longest silence allowed; 0 while no heartbeat was heard.
    int silenceLimit() const;

private:
    int m_sinceHeartbeat = -1; // seconds; -1 before the first heartbeat
    int m_sinceFrame = 0;
    int m_period = 0; // seconds between the last two heartbeats; 0 until known
    bool m_silent = false;
};

} // namespace dravnik::receivers

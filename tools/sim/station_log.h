#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::sim {

// What a monitoring station hears on the retransmit port. Every line the
// console sends ends in DC4, so lines are framed by that byte whatever the
// serial driver's chunking.
struct StationLine {
    enum class Kind {
        Forwarded, // 21 bytes "5000 18" + account, key, group, zone, DC4
        Heartbeat, // the receiver heartbeat
        Other,     // anything else: a fault of the sender
    };
    Kind kind = Kind::Other;
    std::string bytes;
    bool resend = false; // the unanswered previous line again
};

class StationLog final {
public:
    // Whole lines out of what has arrived; a cut-off line waits for the rest.
    std::vector<std::string> frame(std::string_view bytes);
    // Counts the line as heard. Kept apart from framing so that a station
    // that stops after N lines leaves the rest of a chunk uncounted.
    StationLine classify(std::string bytes);

    // The station's acknowledgement of this forwarded line went out: the
    // same bytes once more are then a new journal line, not a resend.
    void acknowledged(const std::string& line);

    std::int64_t lines() const { return m_lines; } // forwarded, resends included
    std::int64_t resends() const { return m_resends; }
    std::int64_t newLines() const { return m_lines - m_resends; }
    std::int64_t heartbeats() const { return m_heartbeats; }
    std::int64_t others() const { return m_others; }

private:
    std::string m_pending;
    std::string m_lastForwarded;
    bool m_lastAcknowledged = true;
    std::int64_t m_lines = 0;
    std::int64_t m_resends = 0;
    std::int64_t m_heartbeats = 0;
    std::int64_t m_others = 0;
};

// " account 1234 event E130 group 01 zone 003" for a forwarded line.
std::string describeForwarded(std::string_view line);

} // namespace dravnik::sim

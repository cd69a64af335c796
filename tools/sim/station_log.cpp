/*
 * Frames bytes from the retransmit port into DC4-terminated lines and sorts each into heartbeat,
 * forwarded or other, keeping the counts the station reports. A forwarded line is recognised by
 * its 21-byte length and fixed head. Whether it is a resend depends on the previous forwarded line
 * and on whether acknowledged() was called for it, so the answer for a line must reach
 * acknowledged() before the next line is classified.
 */
#include "sim/station_log.h"

#include "core/report_line.h"
#include "sim/panel_event.h"

namespace dravnik::sim {

namespace {

constexpr char kTerminator = '\x14';
constexpr std::string_view kForwardedHead = "5000 18";
constexpr std::size_t kLineLength = 21;

} // namespace

std::vector<std::string> StationLog::frame(std::string_view bytes)
{
    m_pending.append(bytes);
    std::vector<std::string> lines;
    std::size_t end = 0;
    // Each line keeps its terminator; bytes after the last DC4 stay in m_pending for the next
    // call.
    while ((end = m_pending.find(kTerminator)) != std::string::npos) {
        lines.push_back(m_pending.substr(0, end + 1));
        m_pending.erase(0, end + 1);
    }
    // No line of the console runs longer than 21 bytes before its DC4: the
    // rest is noise, shown now rather than held back forever.
    if (m_pending.size() >= kLineLength) {
        lines.push_back(std::move(m_pending));
        m_pending.clear();
    }
    return lines;
}

void StationLog::acknowledged(const std::string& line)
{
    // Only the most recent forwarded line can be acknowledged; an ACK for an older line changes
    // nothing.
    if (line == m_lastForwarded) {
        m_lastAcknowledged = true;
    }
}

StationLine StationLog::classify(std::string bytes)
{
    StationLine line;
    if (bytes == kHeartbeatLine) {
        line.kind = StationLine::Kind::Heartbeat;
        ++m_heartbeats;
    } else if (bytes.size() == kLineLength && bytes.starts_with(kForwardedHead)) {
        line.kind = StationLine::Kind::Forwarded;
        // A resend is the same bytes as the previous forwarded line while that line is
        // unacknowledged; any forwarded line, resend or not, then becomes the new unacknowledged
        // last line.
        line.resend = bytes == m_lastForwarded && !m_lastAcknowledged;
        m_lastForwarded = bytes;
        m_lastAcknowledged = false;
        ++m_lines;
        m_resends += line.resend ? 1 : 0;
    } else {
        ++m_others;
    }
    line.bytes = std::move(bytes);
    return line;
}

std::string describeForwarded(std::string_view line)
{
    return " account " + std::string(core::account(line)) + " event " + std::string(core::eventKey(line)) + " group "
        + std::string(core::group(line)) + " zone " + std::string(core::zone(line));
}

} // namespace dravnik::sim

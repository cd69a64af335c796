#pragma once

#include "core/event_decoder.h"
#include "core/journal.h"
#include "core/report_guard.h"
#include "receivers/remote_commands.h"

#include <functional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

inline constexpr std::string_view kAck = "\x06";

enum class ReportOutcome {
    NotReport, // dropped: not a report (wrong length, wrong first character)
    Heartbeat, // a receiver heartbeat: answered 0x06, nothing else
    Busy,      // dropped: another report was being processed
    Accepted,  // journaled, answered and decoded
    Failed,    // an error ended the processing; see error
};

struct ReportResult {
    ReportOutcome outcome = ReportOutcome::NotReport;
    std::string error; // for Failed
};

// Writes reply bytes to the sender; throws on failure.
using ReplyWriter = std::function<void(std::string_view bytes)>;

// The road every received report takes, in one place: the busy guard, the
// acceptance rule, the supervision reset, the journal, the reply, the table
// row and, on TCP, the delivery of a queued command. The inputs differ only
// in where they answer and whether they deliver commands.
class ReportRoad final {
public:
    using ResetSupervision = std::function<void(std::string_view account)>;

    ReportRoad(core::ReportGuard& guard, core::Journal& journal, core::EventDecoder& decoder,
               RemoteCommands& commands, ResetSupervision resetSupervision);

    // One frame of a TCP connection. Answers 0x06, or a queued command's two
    // bytes, after the journal line and before the row.
    ReportResult tcpFrame(std::string_view frame, const ReplyWriter& reply);
    // One frame of the serial receiver. Answers 0x06 after the journal line.
    ReportResult serialFrame(std::string_view frame, const ReplyWriter& reply);
    // One UDP datagram. Answers "OK" after the row.
    ReportResult datagram(std::string_view bytes, const ReplyWriter& reply);

    // The line converted from the latest accepted datagram.
    const std::string& UdpReportLine() const { return m_udpReportLine; }

private:
    enum class Answer { AckAfterJournal, CommandOrAckAfterJournal, OkAfterRow };
    // The inputs that receive raw text: busy test and acceptance rule first;
    // a receiver heartbeat is answered at once.
    ReportResult rawText(core::PortTag tag, std::string_view text, Answer answer, const ReplyWriter& reply);
    ReportResult run(core::PortTag tag, std::string_view line, Answer answer, const ReplyWriter& reply);

    core::ReportGuard& m_guard;
    core::Journal& m_journal;
    core::EventDecoder& m_decoder;
    RemoteCommands& m_commands;
    ResetSupervision m_resetSupervision;
    std::string m_udpReportLine;
};

} // namespace dravnik::receivers

#include "receivers/report_road.h"

#include "core/report_line.h"
#include "receivers/udp_datagram.h"

#include <exception>
#include <optional>

namespace dravnik::receivers {

ReportRoad::ReportRoad(core::ReportGuard& guard, core::Journal& journal, core::EventDecoder& decoder,
                       RemoteCommands& commands, ResetSupervision resetSupervision)
    : m_guard(guard), m_journal(journal), m_decoder(decoder), m_commands(commands),
      m_resetSupervision(std::move(resetSupervision))
{
}

ReportResult ReportRoad::tcpFrame(std::string_view frame, const ReplyWriter& reply)
{
    return rawText(core::PortTag::Tcp, frame, Answer::CommandOrAckAfterJournal, reply);
}

ReportResult ReportRoad::serialFrame(std::string_view frame, const ReplyWriter& reply)
{
    return rawText(core::PortTag::Com, frame, Answer::AckAfterJournal, reply);
}

ReportResult ReportRoad::rawText(core::PortTag tag, std::string_view text, Answer answer, const ReplyWriter& reply)
{
    if (core::isReceiverHeartbeat(text)) {
        // A receiver stops passing events until its heartbeat is answered.
        try {
            reply(kAck);
        } catch (const std::exception& error) {
            return {ReportOutcome::Failed, error.what()};
        }
        return {ReportOutcome::Heartbeat, {}};
    }
    if (m_guard.held()) {
        return {ReportOutcome::Busy, {}};
    }
    if (!core::isReport(text)) {
        return {ReportOutcome::NotReport, {}};
    }
    return run(tag, text, answer, reply);
}

ReportResult ReportRoad::datagram(std::string_view bytes, const ReplyWriter& reply)
{
    if (m_guard.held()) {
        return {ReportOutcome::Busy, {}};
    }
    std::optional<std::string> line = datagramToReportLine(bytes);
    if (!line) {
        return {ReportOutcome::NotReport, {}};
    }
    m_udpReportLine = std::move(*line);
    return run(core::PortTag::Grf, m_udpReportLine, Answer::OkAfterRow, reply);
}

ReportResult ReportRoad::run(core::PortTag tag, std::string_view line, Answer answer, const ReplyWriter& reply)
{
    try {
        if (m_resetSupervision) {
            m_resetSupervision(core::account(line));
        }
        if (!m_guard.tryAcquire()) {
            return {ReportOutcome::Busy, {}};
        }
        const core::ReportGuard::Hold hold(m_guard);

        m_journal.JournalAppend(core::journalPrefix(tag), line);

        std::optional<std::size_t> command;
        if (answer == Answer::CommandOrAckAfterJournal) {
            command = m_commands.FindQueuedCommand(core::account(line));
        }
        if (command) {
            reply(RemoteCommands::replyBytes(*command));
        } else if (answer != Answer::OkAfterRow) {
            reply(kAck);
        }

        m_decoder.AddEvent(tag, line);

        if (command) {
            m_commands.CompleteQueuedCommand(*command);
        }
        if (answer == Answer::OkAfterRow) {
            // The guard is released before the answer goes out, as the
            // datagram's processing has ended by then.
            m_guard.release();
            reply(kUdpAnswer);
        }
        return {ReportOutcome::Accepted, {}};
    } catch (const std::exception& error) {
        return {ReportOutcome::Failed, error.what()};
    }
}

} // namespace dravnik::receivers

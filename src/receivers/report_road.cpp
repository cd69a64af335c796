#include "receivers/report_road.h"

#include "receivers/udp_datagram.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>
#include <string>

namespace dravnik::receivers {

ReportRoad::ReportRoad(core::ReportGuard& guard, core::Journal& journal, core::EventDecoder& decoder,
                       RemoteCommands& commands, ResetSupervision resetSupervision, AtTurnEnd atTurnEnd)
    : m_guard(guard), m_journal(journal), m_decoder(decoder), m_commands(commands),
      m_resetSupervision(std::move(resetSupervision)), m_atTurnEnd(std::move(atTurnEnd))
{
}

bool ReportRoad::takesFrame(std::string_view frame)
{
    return core::isReceiverHeartbeat(frame) || core::isReport(frame);
}

void ReportRoad::takeTcpFrame(std::string_view frame, ReplyWriter reply, FrameDone done)
{
    takeRawText(core::PortTag::Tcp, frame, Answer::CommandOrAckAfterJournal, std::move(reply), std::move(done));
}

void ReportRoad::takeSerialFrame(std::string_view frame, ReplyWriter reply, FrameDone done)
{
    takeRawText(core::PortTag::Com, frame, Answer::AckAfterJournal, std::move(reply), std::move(done));
}

void ReportRoad::takeRawText(core::PortTag tag, std::string_view text, Answer answer, ReplyWriter reply,
                             FrameDone done)
{
    if (core::isReceiverHeartbeat(text)) {
        // Answered in its turn, after the reports before it on its line.
        enqueue({tag, Answer::HeartbeatAck, {}, std::move(reply), std::move(done), {}});
        return;
    }
    if (!core::isReport(text)) {
        done({ReportOutcome::NotReport, {}});
        return;
    }
    if (tag != core::PortTag::Com && refusedAsPlain(text)) {
        done({ReportOutcome::Plain, {}});
        return;
    }
    enqueue({tag, answer, std::string(text), std::move(reply), std::move(done), {}});
}

void ReportRoad::takeDatagram(std::string_view bytes, ReplyWriter reply, FrameDone done)
{
    std::optional<std::string> line = datagramToReportLine(bytes);
    if (!line) {
        done({isGarbledEvent(bytes) ? ReportOutcome::Garbled : ReportOutcome::NotReport, {}});
        return;
    }
    if (refusedAsPlain(*line)) {
        done({ReportOutcome::Plain, {}});
        return;
    }
    m_udpReportLine = *line;
    enqueue({core::PortTag::Grf, Answer::OkAfterRow, std::move(*line), std::move(reply), std::move(done), {}});
}

bool ReportRoad::refusedAsPlain(std::string_view line) const
{
    return m_refusesPlain && m_refusesPlain(core::account(line));
}

void ReportRoad::takeSiaEvent(std::string_view line, std::vector<std::string> links, std::string answer,
                              ReplyWriter reply, FrameDone done)
{
    // The input's own answer goes where the road writes 0x06.
    enqueue({core::PortTag::Sia, Answer::AckAfterJournal, std::string(line),
             [reply = std::move(reply), answer = std::move(answer)](std::string_view) { reply(answer); },
             std::move(done), {}, std::move(links)});
}

void ReportRoad::linkTest(std::string_view account)
{
    if (m_resetSupervision) {
        m_resetSupervision(account);
    }
}

void ReportRoad::enqueue(Waiting waiting)
{
    m_waiting.push_back(std::move(waiting));
    if (!m_atTurnEnd) {
        serve();
    } else if (!m_serveDue) {
        m_serveDue = true;
        m_atTurnEnd([this] {
            m_serveDue = false;
            serve();
        });
    }
}

void ReportRoad::serve()
{
    while (!m_waiting.empty()) {
        const auto end = m_waiting.begin() + static_cast<std::ptrdiff_t>(std::min(m_waiting.size(), kGroupLimit));
        std::vector<Waiting> group(std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(end));
        m_waiting.erase(m_waiting.begin(), end);
        serveGroup(group);
    }
}

void ReportRoad::serveGroup(std::vector<Waiting>& group)
{
    if (m_guard.tryAcquire()) {
        const core::ReportGuard::Hold hold(m_guard);
        for (const Waiting& waiting : group) {
            if (m_resetSupervision && waiting.answer != Answer::HeartbeatAck) {
                m_resetSupervision(core::account(waiting.line));
            }
        }
        journalGroup(group);
        for (Waiting& waiting : group) {
            if (waiting.result.outcome != ReportOutcome::Failed) {
                answer(waiting);
            }
        }
    } else {
        for (Waiting& waiting : group) {
            if (waiting.answer == Answer::HeartbeatAck) {
                answer(waiting);
            } else {
                waiting.result = {ReportOutcome::Busy, {}};
            }
        }
    }
    std::vector<std::string> journaled;
    for (Waiting& waiting : group) {
        if (m_journaled && waiting.result.outcome == ReportOutcome::Accepted) {
            journaled.push_back(waiting.line);
        }
        waiting.done(waiting.result);
    }
    // After the guard is let go: what the follower journals in turn needs it.
    if (!journaled.empty()) {
        m_journaled(journaled);
    }
}

void ReportRoad::journalGroup(std::vector<Waiting>& group)
{
    std::vector<core::JournalEntry> entries;
    entries.reserve(group.size());
    for (const Waiting& waiting : group) {
        if (waiting.answer != Answer::HeartbeatAck) {
            entries.push_back({core::journalPrefix(waiting.tag), waiting.line});
        }
    }
    if (entries.empty()) {
        return;
    }
    try {
        m_journal.JournalAppendAll(entries);
        keepLinks(group);
    } catch (const std::exception& error) {
        // Nothing of the group is on disk: none of its reports is answered.
        for (Waiting& waiting : group) {
            if (waiting.answer != Answer::HeartbeatAck) {
                waiting.result = {ReportOutcome::Failed, error.what()};
            }
        }
    }
}

void ReportRoad::keepLinks(const std::vector<Waiting>& group)
{
    if (!m_links) {
        return;
    }
    std::vector<core::LinkRecord> records;
    for (const Waiting& waiting : group) {
        if (!waiting.links.empty()) {
            records.push_back({core::composeJournalLine(m_journal.lastAppendTime(), core::journalPrefix(waiting.tag),
                                                        waiting.line),
                               waiting.links});
        }
    }
    try {
        m_links->append(records);
    } catch (const std::exception& error) {
        // The events are on disk: a resend would journal them twice for the sake of a link.
        std::fprintf(stderr, "dravnik: the links of %zu events were not kept: %s\n", records.size(), error.what());
    }
}

void ReportRoad::answer(Waiting& waiting)
{
    try {
        switch (waiting.answer) {
        case Answer::HeartbeatAck:
            // A receiver stops passing events until its heartbeat is answered.
            waiting.reply(kAck);
            waiting.result = {ReportOutcome::Heartbeat, {}};
            return;
        case Answer::OkAfterRow:
            m_decoder.AddEvent(waiting.tag, waiting.line);
            waiting.reply(kUdpAnswer);
            break;
        case Answer::AckAfterJournal:
            waiting.reply(kAck);
            m_decoder.AddEvent(waiting.tag, waiting.line, waiting.links);
            break;
        case Answer::CommandOrAckAfterJournal: {
            const std::optional<std::size_t> command = m_commands.FindQueuedCommand(core::account(waiting.line));
            waiting.reply(command ? RemoteCommands::replyBytes(*command) : kAck);
            m_decoder.AddEvent(waiting.tag, waiting.line);
            if (command) {
                m_commands.CompleteQueuedCommand(*command);
            }
            break;
        }
        }
        waiting.result = {ReportOutcome::Accepted, {}};
    } catch (const std::exception& error) {
        waiting.result = {ReportOutcome::Failed, error.what()};
    }
}

ReportResult ReportRoad::takeAndServe(const std::function<void(FrameDone)>& take)
{
    ReportResult result;
    take([&result](const ReportResult& done) { result = done; });
    serve();
    return result;
}

ReportResult ReportRoad::tcpFrame(std::string_view frame, const ReplyWriter& reply)
{
    return takeAndServe([&](FrameDone done) { takeTcpFrame(frame, reply, std::move(done)); });
}

ReportResult ReportRoad::serialFrame(std::string_view frame, const ReplyWriter& reply)
{
    return takeAndServe([&](FrameDone done) { takeSerialFrame(frame, reply, std::move(done)); });
}

ReportResult ReportRoad::datagram(std::string_view bytes, const ReplyWriter& reply)
{
    return takeAndServe([&](FrameDone done) { takeDatagram(bytes, reply, std::move(done)); });
}

} // namespace dravnik::receivers

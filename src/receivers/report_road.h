#pragma once

#include "core/event_decoder.h"
#include "core/journal.h"
#include "core/link_log.h"
#include "core/report_guard.h"
#include "core/report_line.h"
#include "receivers/remote_commands.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::receivers {

inline constexpr std::string_view kAck = "\x06";

enum class ReportOutcome {
    NotReport, // dropped: not a report (wrong length, wrong first character)
    Heartbeat, // a receiver heartbeat: answered 0x06, nothing else
    Busy,      // dropped: another report was being processed
    Accepted,  // journaled, answered and decoded
    Plain,     // dropped unanswered: the account reports only encrypted
    Failed,    // an error ended the processing; see error
    Garbled,   // dropped unanswered: a datagram with a byte no digit can be
};

struct ReportResult {
    ReportOutcome outcome = ReportOutcome::NotReport;
    std::string error; // for Failed
};

// Writes reply bytes to the sender; throws on failure.
using ReplyWriter = std::function<void(std::string_view bytes)>;
// Learns what became of a frame, once that is known.
using FrameDone = std::function<void(const ReportResult& result)>;

// The road every received report takes, in one place: the acceptance rule,
// the supervision reset, the busy guard, the journal, the reply, the table
// row and, on TCP, the delivery of a queued command. The inputs differ only
// in where they answer and whether they deliver commands.
//
// Reports are journaled in groups: what the inputs take in one turn of the
// event loop is written line by line in arrival order and made durable by
// one sync; only then does each get its answer and its row, in the same
// order. A lone report does not wait for company: its group is served as
// soon as the turn that brought it ends.
class ReportRoad final {
public:
    using ResetSupervision = std::function<void(std::string_view account)>;
    // Runs a task once the current turn of the event loop is over.
    using AtTurnEnd = std::function<void(std::function<void()> task)>;

    // More reports than this wait for the next group, so no sync covers an
    // unbounded amount of work.
    static constexpr std::size_t kGroupLimit = 512;

    // Without atTurnEnd every frame is served the moment it is taken.
    ReportRoad(core::ReportGuard& guard, core::Journal& journal, core::EventDecoder& decoder,
               RemoteCommands& commands, ResetSupervision resetSupervision, AtTurnEnd atTurnEnd = {});

    // True for an account whose reports are taken only encrypted (over
    // DC-09): its TCP and UDP reports are then dropped unanswered. The serial
    // port is exempt: a receiver there passes on what it decrypted itself.
    using RefusesPlain = std::function<bool(std::string_view account)>;
    void refusePlainReports(RefusesPlain refusesPlain) { m_refusesPlain = std::move(refusesPlain); }

    // Told the report lines of each group once they are journaled and
    // answered, in journal order (the opening schedules follow them).
    using Journaled = std::function<void(const std::vector<std::string>& lines)>;
    void followJournaled(Journaled journaled) { m_journaled = std::move(journaled); }

    // Where the links that come with events are kept (Links.txt); without it
    // they are only shown.
    void keepLinksIn(core::LinkLog& links) { m_links = &links; }

    // Whether a frame of TCP or the serial port is a report or a receiver
    // heartbeat; any other frame is dropped (NotReport).
    static bool takesFrame(std::string_view frame);

    // One frame of a TCP connection: answered 0x06, or a queued command's two
    // bytes, after its journal line is durable and before its row.
    void takeTcpFrame(std::string_view frame, ReplyWriter reply, FrameDone done);
    // One frame of the serial receiver: answered 0x06 after the journal line.
    void takeSerialFrame(std::string_view frame, ReplyWriter reply, FrameDone done);
    // One UDP datagram: answered "OK" after the row.
    void takeDatagram(std::string_view bytes, ReplyWriter reply, FrameDone done);
    // One event of a DC-09 message, already a report line, with the links
    // that came with it: `answer` (the input's own acknowledgement) is
    // written after its journal line and its links are durable, before its
    // row.
    void takeSiaEvent(std::string_view line, std::vector<std::string> links, std::string answer, ReplyWriter reply,
                      FrameDone done);
    // A DC-09 link test: the account was heard. Nothing is journaled or shown.
    void linkTest(std::string_view account);

    // Serves every frame taken so far, a group at a time.
    void serve();

    // A frame taken and served at once, its result returned.
    ReportResult tcpFrame(std::string_view frame, const ReplyWriter& reply);
    ReportResult serialFrame(std::string_view frame, const ReplyWriter& reply);
    ReportResult datagram(std::string_view bytes, const ReplyWriter& reply);

    // The line converted from the latest accepted datagram.
    const std::string& UdpReportLine() const { return m_udpReportLine; }

private:
    enum class Answer { AckAfterJournal, CommandOrAckAfterJournal, OkAfterRow, HeartbeatAck };

    struct Waiting {
        core::PortTag tag;
        Answer answer;
        std::string line; // the report line; empty for a heartbeat
        ReplyWriter reply;
        FrameDone done;
        ReportResult result;
        std::vector<std::string> links;
    };

    // The inputs that receive raw text: a heartbeat or the acceptance rule.
    void takeRawText(core::PortTag tag, std::string_view text, Answer answer, ReplyWriter reply, FrameDone done);
    bool refusedAsPlain(std::string_view line) const;
    void enqueue(Waiting waiting);
    ReportResult takeAndServe(const std::function<void(FrameDone)>& take);
    void serveGroup(std::vector<Waiting>& group);
    void journalGroup(std::vector<Waiting>& group);
    void keepLinks(const std::vector<Waiting>& group);
    void answer(Waiting& waiting);

    core::ReportGuard& m_guard;
    core::Journal& m_journal;
    core::EventDecoder& m_decoder;
    RemoteCommands& m_commands;
    ResetSupervision m_resetSupervision;
    AtTurnEnd m_atTurnEnd;
    RefusesPlain m_refusesPlain;
    Journaled m_journaled;
    core::LinkLog* m_links = nullptr;
    std::vector<Waiting> m_waiting; // taken, in arrival order
    bool m_serveDue = false;
    std::string m_udpReportLine;
};

} // namespace dravnik::receivers

#include "road_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;
using receivers::ReportOutcome;

namespace {

using dravnik::testing::kEventDatagram;

// Logs journal lines, rows (tag and event key) and command boxes beside the
// replies and supervision resets, so the order of the steps shows.
class RoadOrder : public dravnik::testing::RoadFixture, public ::testing::Test {
protected:
    RoadOrder()
    {
        showTestEvents(true);
        journal.changed.connect([this] { log.push_back("journal" + journal.lines().back().substr(17)); });
        decoder.rowFilled.connect(
            [this](int row) { log.push_back("row " + table.cell(row, 1) + ' ' + table.cell(row, 3).substr(0, 4)); });
        controls.changed.connect([this](const core::Control& control, core::Property property) {
            if (property == core::Property::Checked) {
                log.push_back(control.name + (control.checked ? " set" : " cleared"));
            }
        });
    }
};

} // namespace

TEST_F(RoadOrder, EachInputJournalsAnswersAndDecodesInItsOwnOrder)
{
    const std::string tcp = "5010 180012E13001005\x14";
    EXPECT_EQ(road.tcpFrame(tcp, loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(log, (std::vector<std::string>{"reset 0012", "journal TCP: 0012->E130->01->005", "reply 06", "row TCP E130"}));

    log.clear();
    EXPECT_EQ(road.serialFrame("5010 180034R40101002\x14", loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(log, (std::vector<std::string>{"reset 0034", "journal COM: 0034->R401->01->002", "reply 06", "row COM R401"}));

    // The datagram answers after its row, not between journal and row.
    log.clear();
    EXPECT_EQ(road.datagram(kEventDatagram, loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(log, (std::vector<std::string>{"reset 0012", "journal GRF: 0012->E130->01->005", "row GRF E130", "reply 4F 4B"}));
    EXPECT_EQ(road.UdpReportLine(), "5001 180012E13001005\x14");
    EXPECT_FALSE(guard.held());
}

TEST_F(RoadOrder, ADatagramWithHexAccountBytesIsHandledAndOneWithNoDigitIsNot)
{
    std::string bytes = kEventDatagram;
    bytes.replace(0, 4, std::string("\x0F\x00\x0A\x0C", 4));
    EXPECT_EQ(road.datagram(bytes, loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(road.UdpReportLine(), "5001 18F0ACE13001005\x14");
    EXPECT_EQ(log.back(), "reply 4F 4B");
    log.clear();

    bytes[0] = '\x10';
    EXPECT_EQ(road.datagram(bytes, loggingWriter()).outcome, ReportOutcome::Garbled);
    EXPECT_TRUE(log.empty()) << "no answer, no journal line, no supervision reset";
    EXPECT_EQ(journal.JournalLineCount(), 1);
}

TEST_F(RoadOrder, AnAccountKeptToEncryptionIsRefusedOnTcpAndUdpButNotOnTheSerialPort)
{
    std::vector<std::string> asked;
    road.refusePlainReports([&](std::string_view account) {
        asked.emplace_back(account);
        return account == "0012";
    });
    arm(0, "0012");
    log.clear();
    EXPECT_EQ(road.tcpFrame("5010 180012E13001005\x14", loggingWriter()).outcome, ReportOutcome::Plain);
    EXPECT_EQ(road.datagram(kEventDatagram, loggingWriter()).outcome, ReportOutcome::Plain);
    EXPECT_TRUE(log.empty()) << "no answer, no journal line, no supervision reset";
    EXPECT_TRUE(armed(0)) << "the command waits for the object's real report";

    EXPECT_EQ(road.serialFrame("5010 180012E13001005\x14", loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(road.tcpFrame("5010 180034E13001005\x14", loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(journal.lines().size(), 2U);
    EXPECT_EQ(asked, (std::vector<std::string>{"0012", "0012", "0034"}));
}

TEST_F(RoadOrder, ADeliveredCommandReplacesTheAckAndIsEchoedAfterTheReportsRow)
{
    arm(0, "0012");
    log.clear();

    EXPECT_EQ(road.tcpFrame("5010 180012E13001005\x14", loggingWriter()).outcome, ReportOutcome::Accepted);

    EXPECT_EQ(log, (std::vector<std::string>{"reset 0012", "journal TCP: 0012->E130->01->005", "reply 07 00",
                                             "row TCP E130", "row SRV E6AA", "sCheckBox_Opros cleared"}));
    EXPECT_EQ(editText(0), "");
    EXPECT_EQ(rows().back(), "SRV 0012 E6AA: Передано команду опитування");
    EXPECT_EQ(journal.JournalLineCount(), 1) << "the echo is never journaled";
}

TEST_F(RoadOrder, TextsThatAreNoReportsAreDroppedWithoutATrace)
{
    arm(0, "0012");
    log.clear();
    const std::string report = "5010 180012E13001005\x14";
    const std::string texts[] = {
        report + report,                  // two reports in one read
        report.substr(0, 10),             // the first part of a split report
        report.substr(10),                // and its rest
        report.substr(0, 20),
        report + "5",
        "1" + report.substr(1),           // same length, not an event message
        "1011           #    \x14",        // a heartbeat's length, not its form
        "",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(road.tcpFrame(text, loggingWriter()).outcome, ReportOutcome::NotReport) << text;
        EXPECT_EQ(road.serialFrame(text, loggingWriter()).outcome, ReportOutcome::NotReport) << text;
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(journal.JournalLineCount(), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(armed(0));
}

TEST_F(RoadOrder, AReceiverHeartbeatIsAnsweredAndGoesNoFurther)
{
    arm(0, "0012");
    log.clear();
    ASSERT_TRUE(guard.tryAcquire()); // not a report: no guard stands in its way
    for (const std::string heartbeat : {"1011           @    \x14", "101234  @ \r"}) {
        EXPECT_EQ(road.tcpFrame(heartbeat, loggingWriter()).outcome, ReportOutcome::Heartbeat);
        EXPECT_EQ(road.serialFrame(heartbeat, loggingWriter()).outcome, ReportOutcome::Heartbeat);
    }
    guard.release();
    EXPECT_EQ(log, std::vector<std::string>(4, "reply 06"));
    EXPECT_EQ(journal.JournalLineCount(), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(armed(0));
}

TEST_F(RoadOrder, AReportMeetingABusyRoadIsDroppedAndAcceptedWhenSentAgain)
{
    arm(0, "0012");
    log.clear();
    const std::string report = "5010 180012E13001005\x14";
    ASSERT_TRUE(guard.tryAcquire());

    EXPECT_EQ(road.tcpFrame(report, loggingWriter()).outcome, ReportOutcome::Busy);
    EXPECT_EQ(road.serialFrame(report, loggingWriter()).outcome, ReportOutcome::Busy);
    EXPECT_EQ(road.datagram(kEventDatagram, loggingWriter()).outcome, ReportOutcome::Busy);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(journal.JournalLineCount(), 0);
    EXPECT_TRUE(armed(0));

    guard.release();
    EXPECT_EQ(road.tcpFrame(report, loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(log.at(2), "reply 07 00");
}

TEST_F(RoadOrder, AJournalThatCannotBeWrittenMeansNoAnswerAndNoRowButFreesTheRoad)
{
    arm(0, "0012");
    log.clear();
    const std::string report = "5010 180012E13001005\x14";
    std::filesystem::remove(dir / "events.txt");

    for (const auto& outcome : {road.tcpFrame(report, loggingWriter()), road.serialFrame(report, loggingWriter()),
                               road.datagram(kEventDatagram, loggingWriter())}) {
        EXPECT_EQ(outcome.outcome, ReportOutcome::Failed);
        EXPECT_FALSE(outcome.error.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"reset 0012", "reset 0012", "reset 0012"}));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(armed(0)) << "nothing was sent, so nothing is delivered";
    EXPECT_FALSE(guard.held());

    dir.write("events.txt", "");
    log.clear();
    EXPECT_EQ(road.tcpFrame(report, loggingWriter()).outcome, ReportOutcome::Accepted);
    EXPECT_EQ(log.at(2), "reply 07 00");
}

TEST_F(RoadOrder, AReplyThatCannotBeSentStopsTheRoadAfterTheJournal)
{
    arm(0, "0012");
    log.clear();
    const receivers::ReplyWriter broken = [](std::string_view) { throw std::runtime_error("Connection reset by peer"); };

    const auto result = road.tcpFrame("5010 180012E13001005\x14", broken);

    EXPECT_EQ(result.outcome, ReportOutcome::Failed);
    EXPECT_EQ(result.error, "Connection reset by peer");
    EXPECT_EQ(journal.JournalLineCount(), 1);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(armed(0)) << "a command whose bytes never left stays queued";
    EXPECT_FALSE(guard.held());

    // The datagram's answer comes last: its row stands even when "OK" fails.
    EXPECT_EQ(road.datagram(kEventDatagram, broken).outcome, ReportOutcome::Failed);
    EXPECT_EQ(rows(), std::vector<std::string>{"GRF 0012 E130: Тривога в зоні"});
    EXPECT_FALSE(guard.held());
}

namespace {

// The road as the desk runs it: what the inputs take in a turn waits for the
// turn's end, then is journaled with one write and one sync.
class GroupedRoad : public RoadOrder {
protected:
    receivers::FrameDone outcomeOf(std::string name)
    {
        return [this, name](const receivers::ReportResult& result) {
            static const char* const kNames[] = {"not a report", "heartbeat", "busy", "accepted", "plain", "failed",
                                                        "garbled"};
            outcomes.push_back(name + ": " + kNames[static_cast<int>(result.outcome)]);
        };
    }
    void endTurn()
    {
        auto tasks = std::move(turnEnds);
        turnEnds.clear();
        for (auto& task : tasks) {
            task();
        }
    }

    std::vector<std::function<void()>> turnEnds;
    std::vector<std::string> outcomes;
    receivers::ReportRoad grouped{guard,
                                  journal,
                                  decoder,
                                  commands,
                                  [this](std::string_view account) { log.push_back("reset " + std::string(account)); },
                                  [this](std::function<void()> task) { turnEnds.push_back(std::move(task)); }};
};

const std::string kReport12 = "5010 180012E13001005\x14";
const std::string kReport34 = "5010 180034E13001005\x14";
const std::string kHeartbeat = "1011           @    \x14";

} // namespace

TEST_F(GroupedRoad, ReportsOfOneTurnShareOneJournalWriteThenAreAnsweredAndShownInOrder)
{
    arm(0, "0034");
    log.clear();
    grouped.takeTcpFrame(kReport12, loggingWriter(), outcomeOf("tcp 0012"));
    grouped.takeTcpFrame(kHeartbeat, loggingWriter(), outcomeOf("heartbeat"));
    grouped.takeSerialFrame("5010 180034R40101002\x14", loggingWriter(), outcomeOf("serial 0034"));
    grouped.takeDatagram(kEventDatagram, loggingWriter(), outcomeOf("datagram 0012"));
    grouped.takeTcpFrame(kReport34, loggingWriter(), outcomeOf("tcp 0034"));
    grouped.takeTcpFrame(kReport34, loggingWriter(), outcomeOf("tcp 0034 again"));
    grouped.takeTcpFrame("noise\x14", loggingWriter(), outcomeOf("noise"));

    // Nothing is journaled or answered before the turn ends; noise is dropped at once.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(outcomes, std::vector<std::string>{"noise: not a report"});
    ASSERT_EQ(turnEnds.size(), 1U) << "one serving per turn";

    endTurn();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "reset 0012", "reset 0034", "reset 0012", "reset 0034", "reset 0034",
                       // one write for the five lines: the journal changed once, its last line shown
                       "journal TCP: 0034->E130->01->005",
                       "reply 06", "row TCP E130",
                       "reply 06", // the heartbeat, in its place
                       "reply 06", "row COM R401",
                       "row GRF E130", "reply 4F 4B",
                       "reply 07 00", "row TCP E130", "row SRV E6AA", "sCheckBox_Opros cleared",
                       "reply 06", "row TCP E130", // the command went with the first report only
                   }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"noise: not a report", "tcp 0012: accepted", "heartbeat: heartbeat",
                                                  "serial 0034: accepted", "datagram 0012: accepted",
                                                  "tcp 0034: accepted", "tcp 0034 again: accepted"}));
    ASSERT_EQ(journal.lineCount(), 5);
    const std::string expected[] = {" TCP: 0012->E130->01->005", " COM: 0034->R401->01->002",
                                    " GRF: 0012->E130->01->005", " TCP: 0034->E130->01->005",
                                    " TCP: 0034->E130->01->005"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(journal.lines()[static_cast<std::size_t>(i)].substr(17), expected[i]);
    }
    EXPECT_FALSE(guard.held());
}

TEST_F(GroupedRoad, AGroupThatCannotBeJournaledGetsNoAnswerAndTheNextTurnStartsClean)
{
    std::filesystem::remove(dir / "events.txt");
    log.clear();
    grouped.takeTcpFrame(kReport12, loggingWriter(), outcomeOf("tcp"));
    grouped.takeSerialFrame(kHeartbeat, loggingWriter(), outcomeOf("heartbeat"));
    grouped.takeDatagram(kEventDatagram, loggingWriter(), outcomeOf("datagram"));
    endTurn();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"tcp: failed", "heartbeat: heartbeat", "datagram: failed"}));
    EXPECT_EQ(log, (std::vector<std::string>{"reset 0012", "reset 0012", "reply 06"}));
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(guard.held());

    dir.write("events.txt", "");
    outcomes.clear();
    grouped.takeTcpFrame(kReport34, loggingWriter(), outcomeOf("tcp"));
    endTurn();
    EXPECT_EQ(outcomes, std::vector<std::string>{"tcp: accepted"});
    EXPECT_EQ(dir.read("events.txt").substr(17), " TCP: 0034->E130->01->005\r\n");
}

TEST_F(GroupedRoad, AGroupIsBoundedAndTheRestFollowsInTheSameServing)
{
    int writes = 0;
    journal.changed.connect([&] { ++writes; });
    constexpr int kReports = static_cast<int>(receivers::ReportRoad::kGroupLimit) + 88;
    for (int i = 0; i < kReports; ++i) {
        grouped.takeTcpFrame(kReport12, [](std::string_view) {}, [](const receivers::ReportResult&) {});
    }
    endTurn();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(journal.lineCount(), kReports);
    EXPECT_EQ(rows().size(), static_cast<std::size_t>(kReports));
}

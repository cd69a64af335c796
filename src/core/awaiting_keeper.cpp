#include "core/awaiting_keeper.h"

#include "core/ack_record.h"
#include "core/cp1251.h"
#include "core/durable_file.h"
#include "core/event_look.h"
#include "core/journal_line.h"
#include "core/journal_record.h"
#include "core/report_line.h"
#include "core/text_lines.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace dravnik::core {
namespace {

constexpr std::string_view kWarningSlot = "awaiting";
constexpr std::string_view kUnreadSlot = "awaiting-unread";

// Takes out of lines one copy of each line in taken: the same line twice is
// two alarms, and one acknowledgement settles one of them.
void takeOut(std::vector<AwaitingAlarm>& alarms, const std::vector<std::string>& taken)
{
    std::unordered_map<std::string_view, int> counts;
    for (const std::string& line : taken) {
        ++counts[line];
    }
    std::erase_if(alarms, [&counts](const AwaitingAlarm& alarm) {
        const auto found = counts.find(alarm.journalLine);
        if (found == counts.end() || found->second == 0) {
            return false;
        }
        --found->second;
        return true;
    });
}

} // namespace

AwaitingKeeper::AwaitingKeeper(AlarmAcknowledgement& alarms, EventDecoder& decoder, Journal& journal,
                               const AckLog& acks, AwaitingFile file, StatusWarnings& warnings, Defer defer)
    : m_alarms(alarms), m_decoder(decoder), m_journal(journal), m_acks(acks), m_file(std::move(file)),
      m_warnings(warnings), m_saveSoon(std::move(defer), kSaveDelayMilliseconds, [this] { saveOrWarn(); })
{
    m_alarms.countChanged.connect([this](int) { m_saveSoon.ask(); });
    // An acknowledgement on record must not come back after a crash.
    m_alarms.settled.connect([this] { saveOrWarn(); });
    // Lines the snapshot has not seen must not vanish with the journal.
    m_journal.emptying.connect([this] { saveOrWarn(); });
}

FollowerMark AwaitingKeeper::journalMark()
{
    if (m_journal.lineCount() > 0) {
        m_mark = {m_journal.lineCount(), m_journal.line(m_journal.lineCount() - 1)};
    } else if (m_journal.JournalLineCount() == 0) {
        m_mark = {};
    }
    // Otherwise the operator's Escape emptied the list alone; the file still
    // holds the lines the last mark names.
    return m_mark;
}

std::vector<AwaitingAlarm> AwaitingKeeper::journaledSince(const FollowerMark& mark) const
{
    JournalFollower follower(m_journal);
    follower.resume(mark);
    std::vector<AwaitingAlarm> alarms;
    for (int i = 0; i < follower.available(); ++i) {
        const std::string& line = follower.line(i);
        const std::optional<JournalRecord> record = parseJournalLine(line);
        if (!record) {
            continue;
        }
        const EventLook look = lookOfEvent(record->key);
        const PortTag tag = portTagOf(record->tag);
        if (m_decoder.showsEvent(tag, look) && m_alarms.waitsFor(tag, look.category, look.restore)) {
            alarms.push_back({record->when, line});
        }
    }
    return alarms;
}

std::vector<std::string> AwaitingKeeper::acknowledgedLines() const
{
    std::vector<std::string> lines;
    std::string content;
    try {
        content = readWholeFile(m_acks.path());
    } catch (const FileError&) {
        return lines; // no acknowledgement yet today
    }
    for (const std::string& line : splitLines(content)) {
        if (const std::optional<AckRecord> record = parseAckLine(line)) {
            lines.push_back(record->journalLine);
        }
    }
    return lines;
}

void AwaitingKeeper::restore()
{
    std::vector<AwaitingAlarm> alarms;
    FollowerMark mark;
    try {
        if (std::optional<AwaitingSnapshot> snapshot = m_file.load()) {
            alarms = std::move(snapshot->alarms);
            mark = std::move(snapshot->mark);
        }
    } catch (const FileError& error) {
        // The journal still has the day: its alarms wait again.
        m_warnings.set(kUnreadSlot, std::string("Список тривог, що чекали, не прочитано (") + error.what() +
                                         "); тривоги журналу за добу чекають знову");
    }
    std::vector<AwaitingAlarm> later = journaledSince(mark);
    std::vector<std::string> known = acknowledgedLines();
    for (const AwaitingAlarm& alarm : alarms) {
        known.push_back(alarm.journalLine);
    }
    takeOut(later, known);
    alarms.insert(alarms.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));

    for (const AwaitingAlarm& alarm : alarms) {
        int row = 0;
        const std::optional<JournalRecord> record = parseJournalLine(alarm.journalLine);
        if (const std::optional<std::string> report = forwardedLine(alarm.journalLine); record && report) {
            row = m_decoder.ShowRestored(portTagOf(record->tag), *report, alarm.since, cp1251ToUtf8(record->tag));
        }
        m_alarms.restore(alarm, row);
    }
    if (!alarms.empty()) {
        m_alarms.callOperator();
    }
    saveOrWarn();
}

void AwaitingKeeper::save()
{
    m_file.save({journalMark(), m_alarms.waiting()});
}

void AwaitingKeeper::saveOrWarn()
{
    try {
        save();
        m_warnings.clear(kWarningSlot);
    } catch (const FileError& error) {
        m_warnings.set(kWarningSlot, std::string("Тривоги, що чекають, не збережено: ") + error.what());
    }
}

} // namespace dravnik::core

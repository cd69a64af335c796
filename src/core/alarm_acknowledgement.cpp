#include "core/alarm_acknowledgement.h"

#include "core/event_look.h"
#include "core/journal_record.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace dravnik::core {

void AlarmAcknowledgement::defineControls(ControlSet& controls)
{
    controls.add({.name = "CB_AlarmAck",
                  .caption = "Підтвердження тривог",
                  .hint = "Тривоги й несправності чекають, доки оператор їх не підтвердить",
                  .checked = true});
    controls.add({.name = "Edit_AckRepeat",
                  .hint = "Повтор звуку, доки є непідтверджені, у секундах (0 - без повтору)",
                  .text = "10",
                  .maxLength = 4});
    controls.add({.name = "Label_AckRepeat", .caption = "с"});
    controls.add({.name = "CB_RaiseOnAlarm",
                  .caption = "Вікно до оператора при тривозі",
                  .hint = "Нова тривога розгортає й піднімає вікно і просить уваги на панелі задач",
                  .checked = true});
    controls.add({.name = "BT_AckAll",
                  .caption = "Підтвердити все",
                  .hint = "Підтвердити всі тривоги (Ctrl+Enter)",
                  .enabled = false});
}

AlarmAcknowledgement::AlarmAcknowledgement(EventTable& table, const Journal& journal, AckLog& log, const Clock& clock,
                                           SoundPlayer& sounds, StatusBar& status, ControlSet& controls)
    : m_table(table), m_journal(journal), m_log(log), m_clock(clock), m_sounds(sounds), m_status(status),
      m_controls(controls), m_enabled(controls.at("CB_AlarmAck")), m_repeat(controls.at("Edit_AckRepeat")),
      m_soundsOn(controls.at("CB_Sounds")), m_ackAll(controls.at("BT_AckAll"))
{
}

std::string AlarmAcknowledgement::journalLineOf(const ShownEvent& event) const
{
    // A report is shown right after the append that journaled it (with the
    // others of its turn, all at one time), so composing it as the journal
    // did gives its line to the byte.
    return composeJournalLine(m_journal.lastAppendTime(), journalPrefix(event.tag), event.line);
}

bool AlarmAcknowledgement::waitsFor(PortTag tag, int category, bool restore) const
{
    return m_enabled.checked && !restore &&
           (category == kAlarmCategory || category == kTroubleCategory || isScheduleLine(tag));
}

void AlarmAcknowledgement::eventShown(const ShownEvent& event)
{
    if (event.restored || !waitsFor(event.tag, event.category, event.restore)) {
        return;
    }
    const std::uint64_t id = m_nextId++;
    m_awaiting.push_back({id, event.category != kTroubleCategory, journalLineOf(event), event.when});
    m_table.setAwaiting(event.row, id);
    // The row has just made its own sound: the next call is a period away.
    m_lastCall = event.when;
    showCount();
    started();
}

void AlarmAcknowledgement::restore(const AwaitingAlarm& alarm, int row)
{
    const std::optional<JournalRecord> record = parseJournalLine(alarm.journalLine);
    const bool isAlarm = !record || lookOfEvent(record->key).category != kTroubleCategory;
    const std::uint64_t id = m_nextId++;
    m_awaiting.push_back({id, isAlarm, alarm.journalLine, alarm.since});
    if (row > 0) {
        m_table.setAwaiting(row, id);
    }
    showCount();
}

std::vector<AwaitingAlarm> AlarmAcknowledgement::waiting() const
{
    std::vector<AwaitingAlarm> alarms;
    alarms.reserve(m_awaiting.size());
    for (const Awaiting& awaiting : m_awaiting) {
        alarms.push_back({awaiting.shownAt, awaiting.journalLine});
    }
    return alarms;
}

AckRecord AlarmAcknowledgement::recordOf(const Awaiting& awaiting, const LocalDateTime& now, const AckNote& note) const
{
    std::string comment = note.comment;
    if (m_stepsInComments && !awaiting.steps.empty()) {
        comment += comment.empty() ? "кроки плану: " : "; кроки плану: ";
        for (std::size_t i = 0; i < awaiting.steps.size(); ++i) {
            comment += (i == 0 ? "" : ", ") + std::to_string(awaiting.steps[i].first) + " о " +
                       formatTime(awaiting.steps[i].second);
        }
    }
    // A clock set back must not make a negative wait.
    return {now,
            awaiting.journalLine,
            std::max(0LL, secondsBetween(awaiting.shownAt, now)),
            note.operatorName,
            note.disposition,
            std::move(comment)};
}

std::vector<AlarmAcknowledgement::Awaiting>::const_iterator AlarmAcknowledgement::waitingOn(int row) const
{
    if (row < 1 || row >= m_table.rowCount() || m_table.awaiting(row) == 0) {
        return m_awaiting.end();
    }
    const std::uint64_t id = m_table.awaiting(row);
    return std::find_if(m_awaiting.begin(), m_awaiting.end(), [id](const Awaiting& a) { return a.id == id; });
}

std::string AlarmAcknowledgement::waitingLine(int row) const
{
    const auto found = waitingOn(row);
    return found == m_awaiting.end() ? std::string{} : found->journalLine;
}

std::vector<AlarmAcknowledgement::Awaiting>::const_iterator
AlarmAcknowledgement::waitingWith(std::string_view journalLine) const
{
    return std::find_if(m_awaiting.begin(), m_awaiting.end(),
                        [&](const Awaiting& awaiting) { return awaiting.journalLine == journalLine; });
}

bool AlarmAcknowledgement::waits(std::string_view journalLine) const
{
    return waitingWith(journalLine) != m_awaiting.end();
}

bool AlarmAcknowledgement::tickStep(std::vector<Awaiting>::const_iterator found, int step)
{
    if (found == m_awaiting.end()) {
        return false;
    }
    auto& steps = m_awaiting[static_cast<std::size_t>(found - m_awaiting.begin())].steps;
    if (std::none_of(steps.begin(), steps.end(), [step](const auto& done) { return done.first == step; })) {
        steps.emplace_back(step, m_clock.now());
    }
    return true;
}

bool AlarmAcknowledgement::tickStep(int row, int step)
{
    return tickStep(waitingOn(row), step);
}

bool AlarmAcknowledgement::tickStepOf(std::string_view journalLine, int step)
{
    return tickStep(waitingWith(journalLine), step);
}

std::vector<int> AlarmAcknowledgement::stepsOf(std::vector<Awaiting>::const_iterator found)
{
    std::vector<int> steps;
    for (const auto& done : found->steps) {
        steps.push_back(done.first);
    }
    return steps;
}

std::vector<int> AlarmAcknowledgement::stepsDone(int row) const
{
    const auto found = waitingOn(row);
    return found == m_awaiting.end() ? std::vector<int>{} : stepsOf(found);
}

std::vector<int> AlarmAcknowledgement::stepsDoneOf(std::string_view journalLine) const
{
    const auto found = waitingWith(journalLine);
    return found == m_awaiting.end() ? std::vector<int>{} : stepsOf(found);
}

bool AlarmAcknowledgement::acknowledgeRow(int row, const AckNote& note)
{
    const auto found = waitingOn(row);
    if (found == m_awaiting.end()) {
        return false;
    }
    acknowledge(found, row, note);
    return true;
}

bool AlarmAcknowledgement::acknowledgeLine(std::string_view journalLine, const AckNote& note)
{
    const auto found = waitingWith(journalLine);
    if (found == m_awaiting.end()) {
        return false;
    }
    int row = 0;
    for (int candidate = 1; candidate < m_table.rowCount() && row == 0; ++candidate) {
        row = m_table.awaiting(candidate) == found->id ? candidate : 0;
    }
    acknowledge(found, row, note);
    return true;
}

void AlarmAcknowledgement::acknowledge(std::vector<Awaiting>::const_iterator found, int row, const AckNote& note)
{
    const AckRecord record = recordOf(*found, m_clock.now(), note);
    m_log.append({record});
    m_awaiting.erase(found);
    if (row > 0) {
        m_table.setAwaiting(row, 0);
    }
    acknowledged(row, record);
    showCount();
    settled();
}

int AlarmAcknowledgement::acknowledgeAll(const AckNote& note)
{
    if (m_awaiting.empty()) {
        return 0;
    }
    const LocalDateTime now = m_clock.now();
    std::vector<AckRecord> records;
    records.reserve(m_awaiting.size());
    for (const Awaiting& awaiting : m_awaiting) {
        records.push_back(recordOf(awaiting, now, note));
    }
    m_log.append(records);

    std::unordered_map<std::uint64_t, int> rows;
    for (int row = 1; row < m_table.rowCount(); ++row) {
        if (const std::uint64_t id = m_table.awaiting(row); id != 0) {
            rows.emplace(id, row);
        }
    }
    const std::vector<Awaiting> settled = std::move(m_awaiting);
    m_awaiting.clear();
    for (std::size_t i = 0; i < settled.size(); ++i) {
        const auto found = rows.find(settled[i].id);
        const int row = found == rows.end() ? 0 : found->second;
        if (row != 0) {
            m_table.setAwaiting(row, 0);
        }
        acknowledged(row, records[i]);
    }
    showCount();
    this->settled();
    return static_cast<int>(settled.size());
}

int AlarmAcknowledgement::repeatSeconds() const
{
    const std::string& text = m_repeat.text;
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoi(text);
}

void AlarmAcknowledgement::second()
{
    if (m_awaiting.empty()) {
        return;
    }
    const LocalDateTime now = m_clock.now();
    const long long since = secondsBetween(m_lastCall, now);
    const int period = repeatSeconds();
    if (since < 0) {
        m_lastCall = now; // the clock was set back: count the period from now
        return;
    }
    if (period <= 0 || since < period) {
        return;
    }
    callOperator();
}

void AlarmAcknowledgement::callOperator()
{
    m_lastCall = m_clock.now();
    if (m_soundsOn.checked && !m_awaiting.empty()) {
        const bool anyAlarm = std::any_of(m_awaiting.begin(), m_awaiting.end(), [](const Awaiting& a) { return a.alarm; });
        m_sounds.play(anyAlarm ? Sound::AlarmWave : Sound::FaultWave);
    }
}

void AlarmAcknowledgement::showCount()
{
    const int count = awaitingCount();
    m_status.setPanel(StatusBar::kAwaitingPanel, count == 0 ? std::string{} : "Чекають підтвердження: " + std::to_string(count));
    m_controls.setEnabled(m_ackAll, count != 0);
    countChanged(count);
}

} // namespace dravnik::core

#include "core/journal.h"

#include "core/journal_record.h"
#include "core/report_line.h"

namespace dravnik::core {

std::string composeJournalLine(const LocalDateTime& when, std::string_view prefix, std::string_view line)
{
    std::string result = formatDate(when);
    result.push_back(' ');
    result += formatTime(when);
    result.append(prefix);
    result.append(account(line));
    result += "->";
    result.append(eventKey(line));
    result += "->";
    result.append(group(line));
    result += "->";
    result.append(zone(line));
    // A report is taken as its 21 bytes, whatever they are; a line break
    // among them must not split its journal line in two (the count, the
    // station's forwarding and the history all read the file by lines).
    for (char& c : result) {
        if (c == '\r' || c == '\n') {
            c = '?';
        }
    }
    return result;
}

namespace {

// Mends the end of the file, and of its content as read, after a crash cut a
// write short; returns the piece taken out.
std::string finishCutShortWrite(AppendFile& file, std::string& content)
{
    // Every write ends its lines with CR LF, so a crash in the middle of one
    // leaves either the beginning of a line or a line ended by CR alone.
    std::string unfinished;
    try {
        const std::size_t lastBreak = content.find_last_of("\r\n");
        const std::size_t tail = lastBreak == std::string::npos ? 0 : lastBreak + 1;
        if (isUnfinishedJournalLine(std::string_view(content).substr(tail))) {
            file.cutBack(static_cast<std::int64_t>(tail));
            unfinished = content.substr(tail);
            content.resize(tail);
        }
        if (content.ends_with('\r')) {
            file.appendDurably("\n");
            content += '\n';
        }
    } catch (const FileError&) {
        // Not ours to mend (read-only, say): the piece stays a line of its
        // own, as in a hand-edited file.
    }
    return unfinished;
}

} // namespace

Journal::Journal(std::filesystem::path file, const Clock& clock) : m_path(std::move(file)), m_clock(clock) {}

void Journal::adopt(const AppendFile& file, std::string_view content)
{
    m_lines.adopt(file, content);
    m_count = static_cast<int>(m_lines.size());
    m_stamp = file.stamp();
    m_fileEndsWithBreak = content.empty() || content.back() == '\n' || content.back() == '\r';
    m_listMatchesFile = true;
}

void Journal::setHealthy(bool healthy)
{
    if (m_healthy != healthy) {
        m_healthy = healthy;
        healthChanged(healthy);
    }
}

std::string Journal::load()
{
    std::string unfinished;
    try {
        AppendFile file(m_path);
        std::string content = file.readAll();
        unfinished = finishCutShortWrite(file, content);
        adopt(file, content);
        setHealthy(true);
    } catch (const FileError&) {
        m_lines.clear();
        m_count = 0;
        m_listMatchesFile = false;
        setHealthy(false);
    }
    changed();
    return unfinished;
}

void Journal::JournalAppendAll(std::span<const JournalEntry> entries) { append(entries, m_clock.now()); }

void Journal::JournalAppendAt(std::string_view prefix, std::string_view line, const LocalDateTime& when)
{
    const JournalEntry entry{prefix, line};
    append({&entry, 1}, when);
}

void Journal::append(std::span<const JournalEntry> entries, const LocalDateTime& now)
{
    try {
        AppendFile file(m_path);
        const bool listIsCurrent = m_listMatchesFile && file.stamp() == m_stamp;
        const char last = listIsCurrent ? '\n' : file.lastByte();
        const bool endsWithBreak = listIsCurrent ? m_fileEndsWithBreak : (last == '\0' || last == '\n' || last == '\r');

        // A hand-edited file may lack its last line break; never glue a
        // report onto someone else's line.
        std::string bytes = endsWithBreak ? std::string{} : std::string{"\r\n"};
        for (const JournalEntry& entry : entries) {
            bytes += composeJournalLine(now, entry.prefix, entry.line);
            bytes += "\r\n";
        }
        file.appendDurably(bytes);
        m_lastAppendTime = now;

        if (listIsCurrent) {
            m_lines.appended(bytes);
            m_count = static_cast<int>(m_lines.size());
            m_stamp = file.stamp();
            m_fileEndsWithBreak = true;
        } else {
            adopt(file, file.readAll());
        }
    } catch (const FileError&) {
        setHealthy(false);
        throw;
    }
    setHealthy(true);
    changed();
}

void Journal::clearList()
{
    m_lines.clear();
    m_listMatchesFile = false;
    changed();
}

void Journal::reloadFromFile()
{
    AppendFile file(m_path);
    adopt(file, file.readAll());
    changed();
}

std::string Journal::text() const
{
    std::string result;
    for (const std::string& line : m_lines.all()) {
        result += line;
        result += "\r\n";
    }
    return result;
}

void Journal::emptyAfterHistory()
{
    emptying();
    truncateExistingFile(m_path);
    m_lines.clear();
    m_count = 0;
    m_listMatchesFile = false; // the next append re-reads the (empty) file
    changed();
}

} // namespace dravnik::core

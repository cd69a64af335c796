#pragma once

#include "core/clock.h"
#include "core/durable_file.h"
#include "core/journal_lines.h"
#include "core/signal.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// "dd.mm.yy hh:mm:ss" + prefix + account "->" key "->" group "->" zone:
// 42 bytes for a full report line, e.g. "09.12.25 18:30:05 TCP: 5555->E130->01->003".
// A CR or LF byte of the report becomes "?", so the entry stays one line.
std::string composeJournalLine(const LocalDateTime& when, std::string_view prefix, std::string_view line);

// One report to journal: its port's prefix and its report line.
struct JournalEntry {
    std::string_view prefix;
    std::string_view line;
};

// The journal file events.txt and its in-memory list sMemoOpis. Every
// accepted report is appended here before anyone acknowledges it, so an
// append is on disk when it returns. The list always equals the file after an
// append; it is reloaded in full only when it may differ (emptied by the
// operator, or the file changed by someone else).
class Journal final {
public:
    Journal(std::filesystem::path file, const Clock& clock);

    const std::filesystem::path& path() const { return m_path; }

    // Loads the list at start-up. A missing or unreadable file leaves the
    // list empty and the count 0, without an error. A last line a crash cut
    // short in the middle of a write is taken out of the file (nobody was
    // answered for it: answers follow the sync) and returned; empty when
    // there was none.
    std::string load();

    // Appends one journal line for a report. Throws FileError when events.txt
    // is missing or cannot be written; the file, list and count then stay as
    // they were.
    void JournalAppend(std::string_view prefix, std::string_view line) { JournalAppendAll({{{prefix, line}}}); }
    // Appends the lines of several reports, in order, with one write and one
    // sync: all are on disk when it returns, or (FileError) none is.
    void JournalAppendAll(std::span<const JournalEntry> entries);
    // Appends a line the desk raised itself about an earlier moment (a
    // deadline missed while the console was down), stamped with that moment.
    void JournalAppendAt(std::string_view prefix, std::string_view line, const LocalDateTime& when);

    // sMemoOpis: every line, read from the file at once; line(i) reads one.
    std::vector<std::string> lines() const { return m_lines.all(); }
    std::string line(int index) const { return m_lines[static_cast<std::size_t>(index)]; }
    // The time written in every line of the latest append: with the report,
    // it gives that report's journal line to the byte.
    const LocalDateTime& lastAppendTime() const { return m_lastAppendTime; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    int JournalLineCount() const { return m_count; }

    // The operator's Escape: empties the list in memory only. The count stays;
    // the next append reloads the whole file.
    void clearList();

    // For the daily history: reload the list from the file (throws FileError),
    // its text (each line followed by CR LF), and emptying the file together
    // with the list and the count once the history is safely written.
    void reloadFromFile();
    std::string text() const;
    void emptyAfterHistory(); // throws FileError

    // Whether the last attempt to reach the file succeeded.
    bool healthy() const { return m_healthy; }

    Signal<> changed;              // list or count changed
    Signal<> emptying;             // the history holds every line; the file is about to be emptied
    Signal<bool> healthChanged;    // the file became (un)available

private:
    void append(std::span<const JournalEntry> entries, const LocalDateTime& when);
    void adopt(const AppendFile& file, std::string_view content);
    void setHealthy(bool healthy);

    std::filesystem::path m_path;
    const Clock& m_clock;
    JournalLines m_lines;
    int m_count = 0;
    bool m_listMatchesFile = false;
    bool m_fileEndsWithBreak = true;
    FileStamp m_stamp;
    bool m_healthy = true;
    LocalDateTime m_lastAppendTime;
};

} // namespace dravnik::core

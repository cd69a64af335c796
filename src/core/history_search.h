#pragma once

#include "core/ack_record.h"
#include "core/calendar_date.h"
#include "core/clock.h"
#include "core/event_look.h"
#include "core/journal_record.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dravnik::core {

// One file of the journal: a day's history, or the running journal.
struct JournalFile {
    std::filesystem::path path;
    std::optional<CalendarDate> closedOn; // the date in a history file's name; nullopt for events.txt
};

// History/dd.mm.yy.txt in the order of their dates, then events.txt, those
// that exist. Other names in History are not journal files.
std::vector<JournalFile> journalFilesIn(const std::filesystem::path& workFolder);

// The acknowledgements the same way: History/dd.mm.yy.acks.txt, moved there
// at noon beside the day's journal, then Acks.txt.
std::vector<JournalFile> ackFilesIn(const std::filesystem::path& workFolder);

// The operator-action log the same way: History/dd.mm.yy.audit.txt, then Audit.txt.
std::vector<JournalFile> auditFilesIn(const std::filesystem::path& workFolder);
// The links that came with events: History/dd.mm.yy.links.txt, then Links.txt.
std::vector<JournalFile> linkFilesIn(const std::filesystem::path& workFolder);

// The files that may hold lines dated within from..to. The noon move puts
// into a day's file the lines since the move before it (normally from the
// day before at noon), so a file holds the dates from its predecessor's
// date to its own; events.txt holds those from the last move on.
std::vector<JournalFile> journalFilesFor(const std::vector<JournalFile>& files, std::optional<CalendarDate> from,
                                         std::optional<CalendarDate> to);

// Which events a search wants. Every list empty means "any".
struct HistoryFilter {
    static constexpr unsigned kEveryKind = 0x7F;

    std::vector<std::string> accounts; // Windows-1251, 4 bytes; letters match in either case
    std::optional<CalendarDate> from;  // inclusive, by the date of the line
    std::optional<CalendarDate> to;    // inclusive
    unsigned kinds = kEveryKind;       // bit c: category c (1..6); bit 0: none of the six
    std::vector<std::string> codes;    // a shown key ("E130", "R401") or a code for every qualifier ("130")
    std::vector<std::string> ports;    // tags: "TCP", "COM", "GRF", "TST", "SIA", "SCH"

    bool matches(const JournalRecord& record) const;
};

// One found event, with the texts the event table would show (UTF-8).
struct HistoryEvent {
    LocalDateTime when;
    std::string port;
    std::string object;
    EventLook look;
    std::string group;
    std::string zone;
    std::string address;     // from Objects.txt as it is now
    std::string name;        // the zone's or user's name from the object's card as it is now; empty: none
    std::string journalLine; // as the file holds it (Windows-1251)
    std::optional<AckRecord> acknowledgement; // who acknowledged it, when, after how long, with what disposition
    std::string dispositionText; // the disposition's text as the list has it now; empty when none or unknown
    std::vector<std::string> links;           // that came with the event (a photo, a video clip), UTF-8
};

// A line that is not a journal line.
struct DamagedLine {
    std::filesystem::path file;
    long long lineNumber = 0;
};

struct HistorySummary {
    bool journalFound = false;      // events.txt or a history file exists
    long long found = 0;
    long long damaged = 0;
    std::optional<DamagedLine> firstDamaged;
    std::vector<std::string> unreadable; // one reason per file that could not be read
    bool cancelled = false;
};

// Reads the journal files of a working folder that may hold the dates the
// filter asks for, oldest first, a piece at a time, and calls found for
// each matching event in journal order, with its acknowledgement and its
// links where they are on record (joined by the journal line; two equal
// lines take theirs in order). Only the acknowledgements of matching events are held, never the
// history. Blank lines are passed over; other lines that cannot be read are
// counted as damaged; a file that cannot be read is reported and the search
// goes on with the next (a broken Dispositions.txt too: the numbers then
// come without their texts). A stop request ends the search early.
HistorySummary searchHistory(const std::filesystem::path& workFolder, const HistoryFilter& filter,
                             const std::function<void(const HistoryEvent&)>& found, std::stop_token stop = {});

} // namespace dravnik::core

#include "core/history_search.h"

#include "core/ack_log.h"
#include "core/card_book.h"
#include "core/audit_log.h"
#include "core/cp1251.h"
#include "core/dispositions.h"
#include "core/line_reader.h"
#include "core/link_log.h"
#include "core/object_file.h"
#include "core/report_line.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <unordered_map>

namespace dravnik::core {
namespace {

constexpr std::string_view kHistoryFolder = "History";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Loops the compiler sees through: they run for every line of a year.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

bool anyMatches(const std::vector<std::string>& wanted, std::string_view value)
{
    for (const std::string& w : wanted) {
        if (sameIgnoringCase(w, value)) {
            return true;
        }
    }
    return false;
}

bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

// The object file is read once per search; the addresses are those of now.
class AddressBook final {
public:
    explicit AddressBook(const std::filesystem::path& workFolder) : m_objects(workFolder / "Objects.txt") {}

    const std::string& of(std::string_view account)
    {
        auto found = m_known.find(std::string(account));
        if (found == m_known.end()) {
            found = m_known.emplace(std::string(account), cp1251ToUtf8(m_objects.FindObjectAddress(account))).first;
        }
        return found->second;
    }

private:
    ObjectFile m_objects;
    std::unordered_map<std::string, std::string> m_known;
};

HistoryEvent eventOf(const JournalRecord& record, std::string_view line, AddressBook& addresses,
                     const CardBook& cards)
{
    const EventLook look = lookOfEvent(record.key);
    std::string account = cp1251ToUtf8(record.account);
    std::string zone = cp1251ToUtf8(record.zone);
    std::string name = cards.eventName(account, look.key, zone);
    return {record.when,
            std::string(record.tag),
            std::move(account),
            look,
            cp1251ToUtf8(record.group),
            std::move(zone),
            addresses.of(record.account),
            std::move(name),
            std::string(line),
            std::nullopt,
            {}};
}

// The texts of the dispositions as the list has them now, like the addresses.
std::optional<DispositionList> dispositionsOf(const std::filesystem::path& workFolder, HistorySummary& summary)
{
    try {
        return DispositionList::load(workFolder / kDispositionsFileName);
    } catch (const FileError& error) {
        summary.unreadable.emplace_back(error.what());
        return std::nullopt;
    }
}

// History/dd.mm.yy<suffix> in the order of their dates, then the working
// folder's file of the running day.
std::vector<JournalFile> datedFilesIn(const std::filesystem::path& workFolder, std::string_view suffix,
                                      std::string_view running)
{
    std::vector<JournalFile> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(workFolder / kHistoryFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != 8 + suffix.size() || !name.ends_with(suffix)) {
            continue;
        }
        if (const auto date = parseCalendarDate(std::string_view(name).substr(0, 8)); date && isFile(it->path())) {
            files.push_back({it->path(), date});
        }
    }
    std::sort(files.begin(), files.end(), [](const JournalFile& a, const JournalFile& b) { return a.closedOn < b.closedOn; });
    if (isFile(workFolder / running)) {
        files.push_back({workFolder / running, std::nullopt});
    }
    return files;
}

// Calls take(line) for each line of the files that is not blank; a line it
// cannot take counts as damaged.
template <typename Take>
void readLines(const std::vector<JournalFile>& files, HistorySummary& summary, const std::stop_token& stop, Take take)
{
    for (const JournalFile& file : files) {
        try {
            LineReader reader(file.path);
            while (const std::optional<std::string_view> line = reader.next()) {
                // Checked every few thousand lines: often enough to stop at once.
                if ((reader.lineNumber() & 0xFFF) == 0 && stop.stop_requested()) {
                    break;
                }
                if (!line->empty() && !take(*line) && summary.damaged++ == 0) {
                    summary.firstDamaged = DamagedLine{file.path, reader.lineNumber()};
                }
            }
        } catch (const FileError& error) {
            summary.unreadable.emplace_back(error.what());
        }
        if (stop.stop_requested()) {
            summary.cancelled = true;
            return;
        }
    }
}

} // namespace

std::vector<JournalFile> journalFilesIn(const std::filesystem::path& workFolder)
{
    return datedFilesIn(workFolder, ".txt", "events.txt");
}

std::vector<JournalFile> ackFilesIn(const std::filesystem::path& workFolder)
{
    return datedFilesIn(workFolder, ".acks.txt", kAckFileName);
}

std::vector<JournalFile> auditFilesIn(const std::filesystem::path& workFolder)
{
    return datedFilesIn(workFolder, ".audit.txt", kAuditFileName);
}

std::vector<JournalFile> linkFilesIn(const std::filesystem::path& workFolder)
{
    return datedFilesIn(workFolder, ".links.txt", kLinkFileName);
}

std::vector<JournalFile> journalFilesFor(const std::vector<JournalFile>& files, std::optional<CalendarDate> from,
                                         std::optional<CalendarDate> to)
{
    std::vector<JournalFile> chosen;
    std::optional<CalendarDate> previous;
    for (const JournalFile& file : files) {
        const bool endsAfterFrom = !from || !file.closedOn || *file.closedOn >= *from;
        const bool beginsBeforeTo = !to || !previous || *previous <= *to;
        if (endsAfterFrom && beginsBeforeTo) {
            chosen.push_back(file);
        }
        if (file.closedOn) {
            previous = file.closedOn;
        }
    }
    return chosen;
}

bool HistoryFilter::matches(const JournalRecord& record) const
{
    const CalendarDate date = dateOf(record.when);
    if ((from && date < *from) || (to && date > *to)) {
        return false;
    }
    if (!accounts.empty() && !anyMatches(accounts, record.account)) {
        return false;
    }
    const char digit = record.key[1];
    const int category = digit >= '1' && digit <= '6' ? digit - '0' : 0;
    if ((kinds & (1u << category)) == 0) {
        return false;
    }
    if (!ports.empty() && !anyMatches(ports, record.tag)) {
        return false;
    }
    if (!codes.empty()) {
        const std::string shown = shownKey(record.key);
        return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
            return sameIgnoringCase(code, code.size() == 3 ? std::string_view(shown).substr(1) : shown);
        });
    }
    return true;
}

HistorySummary searchHistory(const std::filesystem::path& workFolder, const HistoryFilter& filter,
                             const std::function<void(const HistoryEvent&)>& found, std::stop_token stop)
{
    HistorySummary summary;
    const std::vector<JournalFile> journal = journalFilesIn(workFolder);
    summary.journalFound = !journal.empty();

    // An event is acknowledged after it happened: in the file of its day or a later one.
    std::unordered_map<std::string, std::deque<AckRecord>> acknowledgements;
    readLines(journalFilesFor(ackFilesIn(workFolder), filter.from, std::nullopt), summary, stop,
              [&](std::string_view line) {
                  std::optional<AckRecord> ack = parseAckLine(line);
                  if (!ack) {
                      return false;
                  }
                  const std::optional<JournalRecord> record = parseJournalLine(ack->journalLine);
                  if (record && filter.matches(*record)) {
                      acknowledgements[ack->journalLine].push_back(std::move(*ack));
                  }
                  return true;
              });
    if (summary.cancelled) {
        return summary;
    }
    // Links are written with the event: in the file of its day.
    std::unordered_map<std::string, std::deque<std::vector<std::string>>> links;
    readLines(journalFilesFor(linkFilesIn(workFolder), filter.from, filter.to), summary, stop,
              [&](std::string_view line) {
                  std::optional<LinkRecord> linked = parseLinkLine(line);
                  if (!linked) {
                      return false;
                  }
                  const std::optional<JournalRecord> record = parseJournalLine(linked->journalLine);
                  if (record && filter.matches(*record)) {
                      links[linked->journalLine].push_back(std::move(linked->links));
                  }
                  return true;
              });
    if (summary.cancelled) {
        return summary;
    }

    AddressBook addresses(workFolder);
    // The names of the cards as they are now, like the addresses; a card
    // that cannot be read only leaves its names out.
    StatusBar unseen;
    StatusWarnings cardProblems(unseen);
    const CardBook cards(cardProblems, workFolder / kCardsFolder);
    const std::optional<DispositionList> dispositions = dispositionsOf(workFolder, summary);
    JournalLineParser parser;
    readLines(journalFilesFor(journal, filter.from, filter.to), summary, stop, [&](std::string_view line) {
        const std::optional<JournalRecord> record = parser.parse(line);
        if (!record) {
            return false;
        }
        if (filter.matches(*record)) {
            HistoryEvent event = eventOf(*record, line, addresses, cards);
            if (const auto acked = acknowledgements.find(event.journalLine); acked != acknowledgements.end()) {
                event.acknowledgement = std::move(acked->second.front());
                acked->second.pop_front();
                if (dispositions) {
                    event.dispositionText = dispositions->text(event.acknowledgement->disposition);
                }
                if (acked->second.empty()) {
                    acknowledgements.erase(acked);
                }
            }
            if (const auto linked = links.find(event.journalLine); linked != links.end()) {
                for (const std::string& link : linked->second.front()) {
                    event.links.push_back(cp1251ToUtf8(link));
                }
                linked->second.pop_front();
                if (linked->second.empty()) {
                    links.erase(linked);
                }
            }
            ++summary.found;
            found(event);
        }
        return true;
    });
    return summary;
}

} // namespace dravnik::core

#include "core/history_search.h"

#include "core/cp1251.h"
#include "core/line_reader.h"
#include "core/object_file.h"
#include "core/report_line.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

namespace dravnik::core {
namespace {

constexpr std::string_view kJournalName = "events.txt";
constexpr std::string_view kHistoryFolder = "History";
constexpr std::string_view kHistorySuffix = ".txt";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

bool anyMatches(const std::vector<std::string>& wanted, std::string_view value)
{
    return std::any_of(wanted.begin(), wanted.end(), [value](const std::string& w) { return sameIgnoringCase(w, value); });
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

HistoryEvent eventOf(const JournalRecord& record, std::string_view line, AddressBook& addresses)
{
    return {record.when,
            std::string(record.tag),
            cp1251ToUtf8(record.account),
            lookOfEvent(record.key),
            cp1251ToUtf8(record.group),
            cp1251ToUtf8(record.zone),
            addresses.of(record.account),
            std::string(line),
            std::nullopt};
}

} // namespace

std::vector<JournalFile> journalFilesIn(const std::filesystem::path& workFolder)
{
    std::vector<JournalFile> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(workFolder / kHistoryFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != 8 + kHistorySuffix.size() || !name.ends_with(kHistorySuffix)) {
            continue;
        }
        if (const auto date = parseCalendarDate(std::string_view(name).substr(0, 8)); date && isFile(it->path())) {
            files.push_back({it->path(), date});
        }
    }
    std::sort(files.begin(), files.end(), [](const JournalFile& a, const JournalFile& b) { return a.closedOn < b.closedOn; });
    if (isFile(workFolder / kJournalName)) {
        files.push_back({workFolder / kJournalName, std::nullopt});
    }
    return files;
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
    const std::vector<JournalFile> all = journalFilesIn(workFolder);
    summary.journalFound = !all.empty();
    AddressBook addresses(workFolder);

    for (const JournalFile& file : journalFilesFor(all, filter.from, filter.to)) {
        try {
            LineReader reader(file.path);
            while (const std::optional<std::string_view> line = reader.next()) {
                // Checked every few thousand lines: often enough to stop at once.
                if ((reader.lineNumber() & 0xFFF) == 0 && stop.stop_requested()) {
                    break;
                }
                if (line->empty()) {
                    continue;
                }
                const std::optional<JournalRecord> record = parseJournalLine(*line);
                if (!record) {
                    if (summary.damaged++ == 0) {
                        summary.firstDamaged = DamagedLine{file.path, reader.lineNumber()};
                    }
                } else if (filter.matches(*record)) {
                    ++summary.found;
                    found(eventOf(*record, *line, addresses));
                }
            }
        } catch (const FileError& error) {
            summary.unreadable.emplace_back(error.what());
        }
        if (stop.stop_requested()) {
            summary.cancelled = true;
            break;
        }
    }
    return summary;
}

} // namespace dravnik::core

#include "supervision/history_autosave.h"

#include "core/ack_log.h"
#include "core/link_log.h"
#include "core/durable_file.h"

#include <system_error>

namespace dravnik::supervision {

HistoryAutosave::HistoryAutosave(core::Journal& journal, std::filesystem::path workFolder, const core::Clock& clock,
                                 core::StatusBar& status)
    : m_journal(journal), m_ackFile(workFolder / core::kAckFileName), m_linkFile(workFolder / core::kLinkFileName),
      m_audit(workFolder),
      m_historyFolder(std::move(workFolder) / "History"),
      m_clock(clock), m_status(status)
{
}

void HistoryAutosave::AutosaveHistory()
{
    m_journal.reloadFromFile();
    const std::string date = core::formatDate(m_clock.now());
    const std::filesystem::path file = m_historyFolder / (date + ".txt");
    const std::string journalText = m_journal.text();
    // Added to the day's file, never written over it: a second move on one
    // date (a restart, a clock set back over noon) keeps the first one's
    // lines. The blank line that ends a move is kept as the desk always
    // wrote it; readers pass over blank lines. An empty journal adds
    // nothing to a file that is there.
    std::error_code ignored;
    if (!journalText.empty() || !std::filesystem::exists(file, ignored)) {
        core::addToDayFile(file, journalText + "\r\n");
    }
    m_journal.emptyAfterHistory();
    moveBeside(m_ackFile, date, ".acks.txt");
    moveBeside(m_linkFile, date, ".links.txt");
    m_audit.moveToHistory(date);
    m_status.setPanel(0, std::string(kAutosavedStatus));
}

void HistoryAutosave::moveBeside(const std::filesystem::path& source, const std::string& date, std::string_view suffix)
{
    std::error_code ignored;
    if (!std::filesystem::exists(source, ignored)) {
        return;
    }
    const std::string records = core::readWholeFile(source);
    if (records.empty()) {
        return;
    }
    // Added to what the day's file may hold already, never written over it:
    // a record once moved is never lost.
    const char last = records.back();
    core::addToDayFile(m_historyFolder / (date + std::string(suffix)),
                       last == '\n' || last == '\r' ? records : records + "\r\n");
    core::truncateExistingFile(source);
}

} // namespace dravnik::supervision

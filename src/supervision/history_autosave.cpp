#include "supervision/history_autosave.h"

#include "core/ack_log.h"
#include "core/durable_file.h"

#include <system_error>

namespace dravnik::supervision {

HistoryAutosave::HistoryAutosave(core::Journal& journal, std::filesystem::path workFolder, const core::Clock& clock,
                                 core::StatusBar& status)
    : m_journal(journal), m_ackFile(workFolder / core::kAckFileName), m_audit(workFolder),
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
    std::error_code ignored;
    // An empty journal has nothing to move; it must not replace a history
    // already written for this date (say by a run before a restart).
    if (!journalText.empty() || !std::filesystem::exists(file, ignored)) {
        core::writeWholeFileDurably(file, journalText + "\r\n");
    }
    m_journal.emptyAfterHistory();
    moveAcknowledgements(date);
    m_audit.moveToHistory(date);
    m_status.setPanel(0, std::string(kAutosavedStatus));
}

void HistoryAutosave::moveAcknowledgements(const std::string& date)
{
    std::error_code ignored;
    if (!std::filesystem::exists(m_ackFile, ignored)) {
        return;
    }
    const std::string acknowledgements = core::readWholeFile(m_ackFile);
    if (acknowledgements.empty()) {
        return;
    }
    // Added to what the day's file may hold already, never written over it:
    // a record once moved is never lost.
    core::AppendFile history(m_historyFolder / (date + ".acks.txt"), core::IfMissing::Create);
    const char last = acknowledgements.back();
    core::appendLinesDurably(history, last == '\n' || last == '\r' ? acknowledgements : acknowledgements + "\r\n");
    core::truncateExistingFile(m_ackFile);
}

} // namespace dravnik::supervision

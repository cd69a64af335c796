#include "supervision/history_autosave.h"

#include "core/durable_file.h"

#include <system_error>

namespace dravnik::supervision {

HistoryAutosave::HistoryAutosave(core::Journal& journal, std::filesystem::path workFolder, const core::Clock& clock,
                                 core::StatusBar& status)
    : m_journal(journal), m_historyFolder(std::move(workFolder) / "History"), m_clock(clock), m_status(status)
{
}

void HistoryAutosave::AutosaveHistory()
{
    m_journal.reloadFromFile();
    const std::filesystem::path file = m_historyFolder / (core::formatDate(m_clock.now()) + ".txt");
    const std::string journalText = m_journal.text();
    std::error_code ignored;
    // An empty journal has nothing to move; it must not replace a history
    // already written for this date (say by a run before a restart).
    if (!journalText.empty() || !std::filesystem::exists(file, ignored)) {
        core::writeWholeFileDurably(file, journalText + "\r\n");
    }
    m_journal.emptyAfterHistory();
    m_status.setPanel(0, std::string(kAutosavedStatus));
}

} // namespace dravnik::supervision

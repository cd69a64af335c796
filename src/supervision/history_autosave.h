#pragma once

#include "core/audit_log.h"
#include "core/clock.h"
#include "core/journal.h"
#include "core/status_bar.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace dravnik::supervision {

inline constexpr std::string_view kAutosavedStatus = "Автозбереження в папці History";

// Moves the day's journal into History/dd.mm.yy.txt and empties events.txt,
// then the day's acknowledgements from Acks.txt into History/dd.mm.yy.acks.txt
// the links that came with its events from Links.txt into
// History/dd.mm.yy.links.txt, and the day's operator actions from Audit.txt
// into History/dd.mm.yy.audit.txt.
// Each history is on disk before its source is emptied, so a failure at any
// step loses no line: the source then stays as it was, and the next noon
// tries again with the longer file.
class HistoryAutosave final {
public:
    // The History folder lies in the working folder; it is never created.
    HistoryAutosave(core::Journal& journal, std::filesystem::path workFolder, const core::Clock& clock,
                    core::StatusBar& status);

    // Throws core::FileError when events.txt or the history cannot be used.
    void AutosaveHistory();

private:
    // Adds a file of the day's records to its history beside the journal, then empties it.
    void moveBeside(const std::filesystem::path& source, const std::string& date, std::string_view suffix);

    core::Journal& m_journal;
    std::filesystem::path m_ackFile;
    std::filesystem::path m_linkFile;
    core::AuditLog m_audit;
    std::filesystem::path m_historyFolder;
    const core::Clock& m_clock;
    core::StatusBar& m_status;
};

} // namespace dravnik::supervision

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
// and the day's operator actions from Audit.txt into History/dd.mm.yy.audit.txt.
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
    void moveAcknowledgements(const std::string& date);

    core::Journal& m_journal;
    std::filesystem::path m_ackFile;
    core::AuditLog m_audit;
    std::filesystem::path m_historyFolder;
    const core::Clock& m_clock;
    core::StatusBar& m_status;
};

} // namespace dravnik::supervision

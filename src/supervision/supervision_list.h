#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/event_decoder.h"
#include "core/journal.h"
#include "core/object_file.h"
#include "core/report_guard.h"
#include "core/sounds.h"
#include "supervision/supervision_record.h"

#include <string>
#include <string_view>
#include <vector>

namespace dravnik::supervision {

inline constexpr std::string_view kObjectsMissingMessage =
    "Увага! Не знайдено файл [Objects.txt], який повинен знаходитися в папці з .ехе файлом!";
inline constexpr std::string_view kListsReloadedMessage = "Оновлені списки об\"єктів, які повинні передавати тести";

// The objects that must report regularly (the ":" lines of Objects.txt) and
// the once-a-second pass that raises a communication loss for a silent one
// and the restore when it is heard again. Both are ordinary "TST" reports:
// journaled, shown, and forwarded by the retransmitter like any other.
class SupervisionList final {
public:
    // sButton_OpenTests.
    static void defineControls(core::ControlSet& controls);

    SupervisionList(core::ObjectFile& objects, core::Journal& journal, core::EventDecoder& decoder,
                    core::ReportGuard& guard, core::SoundPlayer& sounds, core::Dialogs& dialogs);

    // Rebuilds the list with every counter and flag back at "000". A missing
    // file is only a warning and keeps the list; an unreadable one throws
    // core::FileError and keeps it too.
    void LoadSupervisionList();
    void sButton_OpenTestsClick();

    // Every record of the account is heard: its counter restarts.
    void ResetSupervisionCounter(std::string_view account);

    // One pass over all records, then SupervisionSecond moves on. Skipped
    // (false) while a report holds the guard. A journaling error ends the
    // pass and propagates; the record keeps its flag, so the event comes
    // again on a later pass.
    bool SupervisionPass();

    const std::vector<SupervisionRecord>& records() const { return m_records; }
    int SupervisionSecond() const { return m_second; }
    // The records as one string of 13-character records:
    // account, counter, loss flag, period.
    std::string text() const;

private:
    void raise(const SupervisionRecord& record, char qualifier);

    core::ObjectFile& m_objects;
    core::Journal& m_journal;
    core::EventDecoder& m_decoder;
    core::ReportGuard& m_guard;
    core::SoundPlayer& m_sounds;
    core::Dialogs& m_dialogs;
    std::vector<SupervisionRecord> m_records;
    int m_second = 0;
};

} // namespace dravnik::supervision

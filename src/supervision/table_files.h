#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/event_table.h"
#include "core/status_bar.h"

#include <filesystem>
#include <string_view>

namespace dravnik::supervision {

inline constexpr std::string_view kTableFilter = "Dravnik Table.dvk|*.dvk";
inline constexpr std::string_view kClearQuestion = "Хочете очистити таблицю подій?";
inline constexpr std::string_view kClearedStatus = "Очищено таблицю (події є в архіві)!";

// The operator's table files (.dvk): the event table's texts with the notes
// field "AboutMemo", saved, reopened, and the table cleared after an offer
// to save it. The journal is never touched here.
class TableFiles final {
public:
    // BT_Save, BT_Open and BT_Clear.
    static void defineControls(core::ControlSet& controls);

    // The controls must hold "AboutMemo", whose items are the notes lines.
    // New tables are offered in the working folder; existing ones are looked
    // for in the program's folder.
    TableFiles(core::EventTable& table, core::ControlSet& controls, core::StatusBar& status, core::Dialogs& dialogs,
               std::filesystem::path workFolder, std::filesystem::path programFolder);

    // Each throws core::FileError when the chosen file cannot be read or
    // written; the table is then left as it was and no success is shown.
    void BT_SaveClick();
    void BT_OpenClick();
    void BT_ClearClick();

private:
    core::EventTable& m_table;
    core::ControlSet& m_controls;
    core::Control& m_notes;
    core::StatusBar& m_status;
    core::Dialogs& m_dialogs;
    std::filesystem::path m_workFolder;
    std::filesystem::path m_programFolder;
};

} // namespace dravnik::supervision

#include "supervision/table_files.h"

#include "core/durable_file.h"
#include "supervision/profile_document.h"
#include "supervision/table_file_layout.h"

namespace dravnik::supervision {
namespace {

constexpr int kEmptyTableRowCount = 2; // the header and the empty row

} // namespace

void TableFiles::defineControls(core::ControlSet& controls)
{
    controls.add({.name = "BT_Save", .caption = "Зберегти"});
    controls.add({.name = "BT_Open", .caption = "Відкрити"});
    controls.add({.name = "BT_Clear", .caption = "Очистити", .hint = "Автоматичне видалення з таблиці 2000-ої події"});
}

TableFiles::TableFiles(core::EventTable& table, core::ControlSet& controls, core::StatusBar& status,
                       core::Dialogs& dialogs, std::filesystem::path workFolder, std::filesystem::path programFolder)
    : m_table(table), m_controls(controls), m_notes(controls.at("AboutMemo")), m_status(status), m_dialogs(dialogs),
      m_workFolder(std::move(workFolder)), m_programFolder(std::move(programFolder))
{
}

void TableFiles::BT_SaveClick()
{
    const std::optional<std::string> chosen = m_dialogs.chooseSaveFile({.title = "Збереження",
                                                                        .initialFolder = m_workFolder.string(),
                                                                        .filter = std::string(kTableFilter),
                                                                        .defaultExtension = "dvk",
                                                                        .confirmOverwrite = true});
    if (!chosen) {
        return;
    }
    const std::filesystem::path path(*chosen);
    std::error_code error;
    // Keys this save does not write (a longer table saved earlier) stay.
    ProfileDocument document = std::filesystem::exists(path, error)
                                    ? ProfileDocument::parse(core::readWholeFile(path))
                                    : ProfileDocument{};
    storeTable(document, m_table, m_notes.items);
    core::replaceFileDurably(path, document.bytes());
    m_dialogs.message("Збережено");
}

void TableFiles::BT_OpenClick()
{
    const std::optional<std::string> chosen = m_dialogs.chooseOpenFile({.title = "Відкривання",
                                                                        .initialFolder = m_programFolder.string(),
                                                                        .filter = std::string(kTableFilter)});
    if (!chosen) {
        return;
    }
    // Read before touching the table, so a file that cannot be read leaves it.
    const ProfileDocument document = ProfileDocument::parse(core::readWholeFile(*chosen));
    if (!isTableDocument(document)) {
        m_dialogs.message("Файл " + *chosen + " не є таблицею подій; таблиця і нотатки залишилися без змін",
                          core::MessageKind::Error);
        return;
    }
    TableContents contents = loadTable(document);

    m_table.clearRowsFrom(1);
    m_table.setRowCount(static_cast<int>(contents.rows.size()) + 1);
    for (std::size_t index = 0; index < contents.rows.size(); ++index) {
        const int row = static_cast<int>(index) + 1;
        for (int column = 0; column < core::kColumnCount; ++column) {
            m_table.setCell(row, column, std::move(contents.rows[index][static_cast<std::size_t>(column)]));
            // Columns of short codes are centred as new events are; the
            // event and address texts keep the default.
            m_table.setCentred(row, column, column != 3 && column != 6);
        }
    }
    m_controls.setItems(m_notes, std::move(contents.notes));
    m_dialogs.message("Відкрито");
}

void TableFiles::BT_ClearClick()
{
    if (!m_dialogs.confirm(kClearQuestion)) {
        return;
    }
    BT_SaveClick();
    m_table.clearRowsFrom(1);
    m_table.setRowCount(kEmptyTableRowCount);
    m_status.setPanel(0, std::string(kClearedStatus));
}

} // namespace dravnik::supervision

#include "supervision/table_file_layout.h"

#include "core/cp1251.h"

#include <algorithm>

namespace dravnik::supervision {
namespace {

constexpr std::string_view kTableSection = "SG";
constexpr std::string_view kNotesSection = "About";
constexpr std::string_view kRowCountKey = "RowCount";
constexpr std::string_view kNotesCountKey = "Lines Count";

std::string cellKey(int column, int row) { return "Text " + std::to_string(column) + "," + std::to_string(row); }

std::string notesKey(int line) { return "About" + std::to_string(line); }

std::string text(const ProfileDocument& document, std::string_view section, const std::string& key)
{
    return core::cp1251ToUtf8(document.value(section, key).value_or(std::string_view{}));
}

} // namespace

void storeTable(ProfileDocument& document, const core::EventTable& table, const std::vector<std::string>& notes)
{
    const int rowCount = table.rowCount();
    document.setValue(kTableSection, kRowCountKey, std::to_string(rowCount));
    for (int column = 0; column < core::kColumnCount; ++column) {
        for (int row = 1; row <= rowCount; ++row) {
            const std::string cell = row < rowCount ? core::utf8ToCp1251(table.cell(row, column)) : std::string{};
            document.setValue(kTableSection, cellKey(column, row), cell);
        }
    }
    document.setValue(kNotesSection, kNotesCountKey, std::to_string(notes.size()));
    for (std::size_t line = 0; line < notes.size(); ++line) {
        document.setValue(kNotesSection, notesKey(static_cast<int>(line)), core::utf8ToCp1251(notes[line]));
    }
}

bool isTableDocument(const ProfileDocument& document)
{
    return document.hasSection(kTableSection) || document.hasSection(kNotesSection);
}

TableContents loadTable(const ProfileDocument& document)
{
    const int rowCount = std::clamp(document.integerValue(kTableSection, kRowCountKey).value_or(2), 2,
                                    core::kMaxRowCount);
    TableContents contents;
    contents.rows.resize(static_cast<std::size_t>(rowCount - 1));
    for (int column = 0; column < core::kColumnCount; ++column) {
        for (int row = 1; row < rowCount; ++row) {
            contents.rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] =
                text(document, kTableSection, cellKey(column, row));
        }
    }
    const int notesCount =
        std::clamp(document.integerValue(kNotesSection, kNotesCountKey).value_or(0), 0, kMaxNotesLines);
    contents.notes.reserve(static_cast<std::size_t>(notesCount));
    for (int line = 0; line < notesCount; ++line) {
        contents.notes.push_back(text(document, kNotesSection, notesKey(line)));
    }
    return contents;
}

} // namespace dravnik::supervision

#pragma once

#include "core/event_table.h"
#include "supervision/profile_document.h"

#include <array>
#include <string>
#include <vector>

namespace dravnik::supervision {

// What a table file holds: the texts of the table's rows from row 1 to the
// empty last row, and the operator's notes. Text is UTF-8 here; the file
// carries Windows-1251.
struct TableContents {
    std::vector<std::array<std::string, core::kColumnCount>> rows;
    std::vector<std::string> notes;
};

// A hand-made file cannot make the notes field allocate without bound.
inline constexpr int kMaxNotesLines = 100000;

// Section [SG]: "RowCount", then "Text c,r" column by column for rows 1 to
// RowCount inclusive, the row one past the table with empty values.
// Section [About]: "Lines Count" and "About0".. for the notes.
void storeTable(ProfileDocument& document, const core::EventTable& table, const std::vector<std::string>& notes);

// Whether a document is a table file at all: it has the table's or the
// notes' section.
// Anything else (another program's file, a damaged one) must not replace
// the table and the notes.
bool isTableDocument(const ProfileDocument& document);

// The row count is clamped to 2..2000 (2 when missing or not a number), the
// notes count to 0..kMaxNotesLines; a missing key reads as empty text.
TableContents loadTable(const ProfileDocument& document);

} // namespace dravnik::supervision

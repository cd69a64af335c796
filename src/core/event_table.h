#pragma once

#include "core/signal.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

enum class RowColour { None, Red, MoneyGreen, Yellow, Aqua, Highlight, Lime, Cream };

// "red", "money-green", ...; empty for None.
std::string_view colourName(RowColour colour);

inline constexpr int kColumnCount = 7;
inline constexpr int kMaxRowCount = 2000; // header and the empty last row included

// The header row; blanks before "Адреса" move it over its wide column.
inline constexpr const char* kColumnHeaders[kColumnCount] = {
    "Дата/Час", "Порт", "Об`єкт", "Подія", "Група", "Зон/Кор", "                      Адреса",
};

struct TableRow {
    std::array<std::string, kColumnCount> cells; // UTF-8
    RowColour colour = RowColour::None;
    std::uint8_t centred = 0; // bit c set: cell c is centred
    // The alarm this row waits to have acknowledged; 0 when none. Kept in the
    // row so the mark moves with it when older rows are dropped.
    std::uint64_t awaiting = 0;
    // Links that came with the event (a photo, a video clip), for the operator to open.
    std::vector<std::string> links;
};

// The event table SG. Row 0 is the header; data rows follow oldest first and
// the last row is always the empty one the next shown report fills. Views
// follow it through the signals: structural changes come in pairs (before and
// after) so a Qt model can wrap them in begin/end calls.
class EventTable final {
public:
    EventTable(); // the header row and one empty row

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Grows with empty rows or drops rows at the bottom; never below 1 (the header).
    void setRowCount(int count);

    const std::string& cell(int row, int column) const;
    void setCell(int row, int column, std::string text);
    RowColour colour(int row) const;
    void setRowColour(int row, RowColour colour);
    bool centred(int row, int column) const;
    void setCentred(int row, int column, bool centred);
    std::uint64_t awaiting(int row) const;
    void setAwaiting(int row, std::uint64_t alarm);
    const std::vector<std::string>& links(int row) const;
    void setLinks(int row, std::vector<std::string> links);
    const TableRow& row(int row) const;

    void appendRow();              // one empty row at the bottom
    void deleteRow(int row);       // rows below move up
    void clearRowsFrom(int first); // empties texts, colours, alignment and marks

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    Signal<int, int> aboutToInsertRows; // (first, last)
    Signal<int, int> rowsInserted;
    Signal<int> aboutToRemoveRow;
    Signal<int> rowRemoved;
    Signal<> aboutToReset; // row count changed in bulk
    Signal<> reset;
    Signal<int> rowChanged; // texts, colour or alignment of one row
    Signal<int> currentRowChanged;

private:
    TableRow& mutableRow(int row);

    std::deque<TableRow> m_rows;
    std::array<int, kColumnCount> m_widths{};
    int m_currentRow = 1;
};

} // namespace dravnik::core

#include "core/event_table.h"

#include <stdexcept>

namespace dravnik::core {

std::string_view colourName(RowColour colour)
{
    switch (colour) {
    case RowColour::None: return {};
    case RowColour::Red: return "red";
    case RowColour::MoneyGreen: return "money-green";
    case RowColour::Yellow: return "yellow";
    case RowColour::Aqua: return "aqua";
    case RowColour::Highlight: return "highlight";
    case RowColour::Lime: return "lime";
    case RowColour::Cream: return "cream";
    }
    return {};
}

EventTable::EventTable() : m_rows(2)
{
    m_widths.fill(64);
}

void EventTable::setRowCount(int count)
{
    if (count < 1) {
        count = 1;
    }
    if (count == rowCount()) {
        return;
    }
    aboutToReset();
    m_rows.resize(static_cast<std::size_t>(count));
    if (m_currentRow >= count) {
        m_currentRow = count - 1;
    }
    reset();
}

TableRow& EventTable::mutableRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        throw std::out_of_range("row " + std::to_string(row) + " outside the table");
    }
    return m_rows[static_cast<std::size_t>(row)];
}

const TableRow& EventTable::row(int row) const
{
    if (row < 0 || row >= rowCount()) {
        throw std::out_of_range("row " + std::to_string(row) + " outside the table");
    }
    return m_rows[static_cast<std::size_t>(row)];
}

const std::string& EventTable::cell(int row, int column) const
{
    return this->row(row).cells.at(static_cast<std::size_t>(column));
}

void EventTable::setCell(int row, int column, std::string text)
{
    std::string& slot = mutableRow(row).cells.at(static_cast<std::size_t>(column));
    if (slot != text) {
        slot = std::move(text);
        rowChanged(row);
    }
}

RowColour EventTable::colour(int row) const { return this->row(row).colour; }

void EventTable::setRowColour(int row, RowColour colour)
{
    TableRow& target = mutableRow(row);
    if (target.colour != colour) {
        target.colour = colour;
        rowChanged(row);
    }
}

bool EventTable::centred(int row, int column) const
{
    return (this->row(row).centred >> column) & 1U;
}

void EventTable::setCentred(int row, int column, bool centred)
{
    if (column < 0 || column >= kColumnCount) {
        throw std::out_of_range("column outside the table");
    }
    TableRow& target = mutableRow(row);
    const auto bit = static_cast<std::uint8_t>(1U << column);
    const auto updated = static_cast<std::uint8_t>(centred ? (target.centred | bit) : (target.centred & ~bit));
    if (updated != target.centred) {
        target.centred = updated;
        rowChanged(row);
    }
}

std::uint64_t EventTable::awaiting(int row) const { return this->row(row).awaiting; }

void EventTable::setAwaiting(int row, std::uint64_t alarm)
{
    TableRow& target = mutableRow(row);
    if (target.awaiting != alarm) {
        target.awaiting = alarm;
        rowChanged(row);
    }
}

const std::vector<std::string>& EventTable::links(int row) const { return this->row(row).links; }

void EventTable::setLinks(int row, std::vector<std::string> links)
{
    TableRow& target = mutableRow(row);
    if (target.links != links) {
        target.links = std::move(links);
        rowChanged(row);
    }
}

void EventTable::appendRow()
{
    const int index = rowCount();
    aboutToInsertRows(index, index);
    m_rows.emplace_back();
    rowsInserted(index, index);
}

void EventTable::deleteRow(int row)
{
    if (row < 1 || row >= rowCount()) {
        return;
    }
    aboutToRemoveRow(row);
    m_rows.erase(m_rows.begin() + row);
    if (m_currentRow >= rowCount()) {
        m_currentRow = rowCount() - 1;
    }
    rowRemoved(row);
}

void EventTable::clearRowsFrom(int first)
{
    for (int r = first < 1 ? 1 : first; r < rowCount(); ++r) {
        TableRow& target = m_rows[static_cast<std::size_t>(r)];
        if (target.colour != RowColour::None || target.centred != 0 || target.awaiting != 0 || !target.links.empty() ||
            target.cells != std::array<std::string, kColumnCount>{}) {
            target = TableRow{};
            rowChanged(r);
        }
    }
}

void EventTable::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    m_currentRow = row;
    currentRowChanged(row);
}

int EventTable::columnWidth(int column) const { return m_widths.at(static_cast<std::size_t>(column)); }

void EventTable::setColumnWidth(int column, int width) { m_widths.at(static_cast<std::size_t>(column)) = width; }

} // namespace dravnik::core

#include "app/table_layout.h"

namespace dravnik::app {
namespace {

constexpr int kTableHeaderWidths[core::kColumnCount] = {120, 50, 48, 260, 48, 60, 520};

} // namespace

void prepareEventTable(core::EventTable& table)
{
    table.setRowCount(2);
    table.clearRowsFrom(1);
    for (int column = 0; column < core::kColumnCount; ++column) {
        table.setCell(0, column, core::kColumnHeaders[column]);
        table.setCentred(0, column, column <= 5);
        table.setColumnWidth(column, kTableHeaderWidths[column]);
    }
}

} // namespace dravnik::app

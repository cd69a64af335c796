#include "app/table_events.h"

#include <cstdio>

namespace dravnik::app {

void forwardTableEvents(EventSink& sink, core::EventTable& table, core::Signal<int>& rowFilled,
                        core::StatusBar& status)
{
    rowFilled.connect([&sink, &table](int row) {
        const core::TableRow& filled = table.row(row);
        sink.row(row, filled.cells, core::colourName(filled.colour), filled.links);
    });
    table.rowRemoved.connect([&sink](int row) { sink.rowDeleted(row); });
    status.changed.connect([&sink](int panel, const std::string& text) {
        if (panel == 1 || panel == core::StatusBar::kAwaitingPanel) {
            return;
        }
        sink.status(panel, text);
        if (panel == 3 && !text.empty()) {
            std::fprintf(stderr, "dravnik: %s\n", text.c_str());
        }
    });
}

} // namespace dravnik::app

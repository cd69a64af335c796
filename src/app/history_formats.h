#pragma once

#include "core/history_search.h"

#include <string>
#include <string_view>
#include <vector>

namespace dravnik::app {

// The columns of a found event wherever it is shown or written: the event
// table's seven, in its order and with its texts, then when the operator
// acknowledged it, how many seconds it waited, who acknowledged it, the
// disposition's number and text, and the comment (empty when not on record),
// and the links that came with it, separated by blanks.
std::vector<std::string> historyColumns();
std::vector<std::string> historyCells(const core::HistoryEvent& event);

// CSV that office spreadsheets open with Cyrillic intact: UTF-8 after a
// byte-order mark, ";" between fields, CR LF after each record, and a field
// quoted (its quotes doubled) when it holds ";", a quote or a line break.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
std::string csvRecord(const std::vector<std::string>& fields);

// One JSON object per event and line, for scripts.
std::string historyJsonLine(const core::HistoryEvent& event);

// A line of the readable table: cells padded to their columns; style, when
// given, is the row's terminal colour.
std::string historyTableLine(const std::vector<std::string>& cells, std::string_view style = {});

} // namespace dravnik::app

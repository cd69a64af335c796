#pragma once

#include "core/history_search.h"

#include <string>
#include <string_view>
#include <vector>

namespace dravnik::app {

enum class HistoryFormat { Automatic, Table, Csv, Json }; // Automatic: a table on a terminal, CSV otherwise

// The command line of "dravnik history".
struct HistoryOptions {
    std::string workdir; // empty: the current folder
    core::HistoryFilter filter;
    HistoryFormat format = HistoryFormat::Automatic;
    bool help = false;
    std::string error; // non-empty: the command line was not understood (Ukrainian)
};

// Kinds by category, index 0 for events of none of the six: "other",
// "alarm", "supervisory", "trouble", "open-close", "bypass", "test".
extern const std::string_view kKindNames[7];

// "--object" and "--from"/"--to", shared with the report's command line:
// each takes its value or returns what is wrong with it (Ukrainian).
std::string addObjectOption(core::HistoryFilter& filter, const std::string& value);
std::string readDateOption(std::optional<core::CalendarDate>& date, const std::string& value);

// Parses the arguments after "history".
HistoryOptions parseHistoryOptions(const std::vector<std::string>& arguments);

std::string historyUsageText();

} // namespace dravnik::app

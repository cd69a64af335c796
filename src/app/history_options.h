#pragma once

#include "core/history_search.h"

#include <functional>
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

// An object number (UTF-8) into the filter, or what is wrong with it (Ukrainian).
std::string addObjectOption(core::HistoryFilter& filter, const std::string& value);

// What the history's and the report's command lines share: --help (into
// help), --workdir, --object, --from and --to, each option but --help with a
// value; any other option and its value go to takeOther, which says what is
// wrong or nothing. Returns the first thing wrong (Ukrainian), a start date
// after the end date too, or empty.
std::string readSearchOptions(const std::vector<std::string>& arguments, std::string& workdir,
                              core::HistoryFilter& filter, bool& help,
                              const std::function<std::string(const std::string&, const std::string&)>& takeOther);

// Parses the arguments after "history".
HistoryOptions parseHistoryOptions(const std::vector<std::string>& arguments);

std::string historyUsageText();

} // namespace dravnik::app

#pragma once

#include "core/history_search.h"

#include <string>
#include <vector>

namespace dravnik::app {

enum class ReportFormat { Html, Pdf };

// The command line of "dravnik report".
struct ReportOptions {
    std::string workdir; // empty: the current folder
    core::HistoryFilter filter; // the period and the objects; every kind of event
    std::string output;  // empty: the HTML page on stdout
    ReportFormat format = ReportFormat::Html;
    bool help = false;
    std::string error; // non-empty: the command line was not understood (Ukrainian)
};

// Parses the arguments after "report". The format follows the output's
// extension, .pdf or .html (.htm).
ReportOptions parseReportOptions(const std::vector<std::string>& arguments);

std::string reportUsageText();

} // namespace dravnik::app

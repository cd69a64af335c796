#pragma once

#include "core/calendar_date.h"
#include "core/clock.h"
#include "core/history_search.h"
#include "core/report_tally.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dravnik::app {

// The files a report read, as the report names them.
struct ReportSources {
    std::vector<std::filesystem::path> journal;         // history days and events.txt, oldest first
    std::vector<std::filesystem::path> acknowledgements; // the same for Acks.txt
};

// A report's figures with what they were made from.
struct ReportData {
    std::filesystem::path folder;
    std::optional<core::CalendarDate> from, to; // as asked; none: from the first or to the last record
    std::vector<std::string> objects;           // UTF-8; empty: every object
    core::LocalDateTime madeAt;
    ReportSources sources;
    core::HistorySummary summary;
    core::ReportFigures figures;
};

// Reads the journal, the acknowledgements and the history of folder for the
// period and objects of filter (every kind of event) and works out the
// report. A loss of communication not restored lasts to the end of the
// period's last day, or to now when that is later. A stop request ends the
// reading early (summary.cancelled).
ReportData readReport(const std::filesystem::path& folder, const core::HistoryFilter& filter,
                      const core::LocalDateTime& now, std::stop_token stop = {});

} // namespace dravnik::app

#pragma once

#include "core/history_search.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace dravnik::app {

struct HistoryExport {
    long long written = 0;
    std::string error; // non-empty: nothing usable was written (Ukrainian)
};

// Writes every event the filter finds into a CSV file (see csvRecord),
// reading the journal files a piece at a time. A file that could not be
// written in full, or whose export was stopped, is removed.
HistoryExport exportHistoryCsv(const std::filesystem::path& file, const std::filesystem::path& workFolder,
                               const core::HistoryFilter& filter, std::stop_token stop = {});

// The same for events already found: what a search showed is what goes out.
HistoryExport exportEventsCsv(const std::filesystem::path& file, const std::vector<core::HistoryEvent>& events);

} // namespace dravnik::app

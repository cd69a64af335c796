#include "app/report_reading.h"

#include "core/cp1251.h"

#include <algorithm>

namespace dravnik::app {
namespace {

std::vector<std::filesystem::path> pathsOf(const std::vector<core::JournalFile>& files)
{
    std::vector<std::filesystem::path> paths;
    paths.reserve(files.size());
    for (const core::JournalFile& file : files) {
        paths.push_back(file.path);
    }
    return paths;
}

core::LocalDateTime periodEnd(const std::optional<core::CalendarDate>& to, const core::LocalDateTime& now)
{
    if (!to) {
        return now;
    }
    const core::LocalDateTime dayAfter =
        core::fromCalendarSeconds(core::calendarSeconds({to->year, to->month, to->day, 0, 0, 0}) + 86400);
    return std::min(dayAfter, now);
}

} // namespace

ReportData readReport(const std::filesystem::path& folder, const core::HistoryFilter& asked,
                      const core::LocalDateTime& now, std::stop_token stop)
{
    core::HistoryFilter filter = asked;
    filter.kinds = core::HistoryFilter::kEveryKind;
    filter.codes.clear();
    filter.ports.clear();

    ReportData data;
    data.folder = folder;
    data.from = filter.from;
    data.to = filter.to;
    data.madeAt = now;
    for (const std::string& account : filter.accounts) {
        data.objects.push_back(core::cp1251ToUtf8(account));
    }
    data.sources.journal = pathsOf(core::journalFilesFor(core::journalFilesIn(folder), filter.from, filter.to));
    data.sources.acknowledgements = pathsOf(core::journalFilesFor(core::ackFilesIn(folder), filter.from, std::nullopt));

    core::ReportTally tally(filter.accounts.size() == 1);
    data.summary = core::searchHistory(folder, filter, [&](const core::HistoryEvent& event) { tally.add(event); },
                                       std::move(stop));
    data.figures = tally.finish(periodEnd(filter.to, now));
    return data;
}

} // namespace dravnik::app

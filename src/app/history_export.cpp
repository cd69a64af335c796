#include "app/history_export.h"

#include "app/history_formats.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace dravnik::app {
namespace {

struct Written {
    long long count = 0;
    bool cancelled = false;
};

using EventWriter = std::function<void(const core::HistoryEvent&)>;

// The header, then the events produce hands to its writer; a file that could
// not be written in full, or whose export was stopped, is removed.
HistoryExport writeCsvFile(const std::filesystem::path& file, const std::function<Written(const EventWriter&)>& produce)
{
    HistoryExport result;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) {
        result.error = "не вдалося створити файл " + file.string() + ": " + std::strerror(errno);
        return result;
    }
    auto write = [&out](const std::string& text) { std::fwrite(text.data(), 1, text.size(), out.get()); };
    write(std::string(kUtf8Bom) + csvRecord(historyColumns()));
    const Written written = produce([&](const core::HistoryEvent& event) { write(csvRecord(historyCells(event))); });
    result.written = written.count;

    int error = 0;
    if (std::fflush(out.get()) != 0 || std::ferror(out.get()) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (std::fclose(out.release()) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0 || written.cancelled) {
        result.error = written.cancelled ? std::string("експорт зупинено")
                                         : "не вдалося записати файл " + file.string() + ": " + std::strerror(error);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return result;
}

} // namespace

HistoryExport exportHistoryCsv(const std::filesystem::path& file, const std::filesystem::path& workFolder,
                               const core::HistoryFilter& filter, std::stop_token stop)
{
    return writeCsvFile(file, [&](const EventWriter& write) {
        const core::HistorySummary summary = core::searchHistory(workFolder, filter, write, stop);
        return Written{summary.found, summary.cancelled};
    });
}

HistoryExport exportEventsCsv(const std::filesystem::path& file, const std::vector<core::HistoryEvent>& events)
{
    return writeCsvFile(file, [&](const EventWriter& write) {
        for (const core::HistoryEvent& event : events) {
            write(event);
        }
        return Written{static_cast<long long>(events.size()), false};
    });
}

} // namespace dravnik::app

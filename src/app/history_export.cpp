#include "app/history_export.h"

#include "app/history_formats.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace dravnik::app {

HistoryExport exportHistoryCsv(const std::filesystem::path& file, const std::filesystem::path& workFolder,
                               const core::HistoryFilter& filter, std::stop_token stop)
{
    HistoryExport result;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) {
        result.error = "не вдалося створити файл " + file.string() + ": " + std::strerror(errno);
        return result;
    }
    auto write = [&out](const std::string& text) { std::fwrite(text.data(), 1, text.size(), out.get()); };
    write(std::string(kUtf8Bom) + csvRecord(historyColumns()));
    const core::HistorySummary summary = core::searchHistory(
        workFolder, filter, [&](const core::HistoryEvent& event) { write(csvRecord(historyCells(event))); }, stop);
    result.written = summary.found;

    int error = 0;
    if (std::fflush(out.get()) != 0 || std::ferror(out.get()) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (std::fclose(out.release()) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0 || summary.cancelled) {
        result.error = summary.cancelled ? std::string("експорт зупинено")
                                         : "не вдалося записати файл " + file.string() + ": " + std::strerror(error);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return result;
}

} // namespace dravnik::app

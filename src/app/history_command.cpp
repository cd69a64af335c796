#include "app/history_command.h"

#include "app/command_arguments.h"
#include "app/history_formats.h"
#include "app/history_options.h"
#include "app/terminal_style.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace dravnik::app {
namespace {

void write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

constexpr std::string_view kCommand = "history";

void complain(const std::string& text) { tellError(kCommand, text); }

// A path as the operator knows it: inside the working folder, relative to it.
std::string shown(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::filesystem::path relative = path.lexically_relative(folder);
    return (relative.empty() || relative.native().starts_with("..") ? path : relative).string();
}

} // namespace

int runHistoryCommand(const std::vector<std::string>& arguments)
{
    const HistoryOptions options = parseHistoryOptions(arguments);
    if (!options.error.empty()) {
        return refuseCommandLine(kCommand, options.error, historyUsageText());
    }
    if (options.help) {
        write(historyUsageText());
        return 0;
    }
    const std::optional<std::filesystem::path> found = dataFolder(kCommand, options.workdir);
    if (!found) {
        return 1;
    }
    const std::filesystem::path& folder = *found;

    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    const HistoryFormat format = options.format != HistoryFormat::Automatic ? options.format
                                 : terminal                                 ? HistoryFormat::Table
                                                                            : HistoryFormat::Csv;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (format == HistoryFormat::Csv) {
        write(kUtf8Bom);
        write(csvRecord(historyColumns()));
    } else if (format == HistoryFormat::Table) {
        write(historyTableLine(historyColumns()));
    }

    const core::HistorySummary summary = core::searchHistory(folder, options.filter, [&](const core::HistoryEvent& event) {
        switch (format) {
        case HistoryFormat::Csv: write(csvRecord(historyCells(event))); break;
        case HistoryFormat::Json: write(historyJsonLine(event)); break;
        default:
            write(historyTableLine(historyCells(event),
                                   terminal ? ansiStyleOf(core::colourName(event.look.colour)) : std::string_view{}));
        }
    });
    if (format == HistoryFormat::Table) {
        write("Знайдено подій: " + std::to_string(summary.found) + "\n");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        complain("не вдалося записати результат");
        return 1;
    }
    if (!summary.journalFound) {
        complain("у теці " + folder.string() + " немає журналу (events.txt) і файлів History");
        return 1;
    }
    if (summary.damaged > 0) {
        complain("пропущено пошкоджених рядків: " + std::to_string(summary.damaged) + " (перший: " +
                 shown(summary.firstDamaged->file, folder) + ", рядок " +
                 std::to_string(summary.firstDamaged->lineNumber) + ")");
    }
    for (const std::string& reason : summary.unreadable) {
        complain("не вдалося прочитати: " + reason);
    }
    return summary.unreadable.empty() ? 0 : 1;
}

} // namespace dravnik::app

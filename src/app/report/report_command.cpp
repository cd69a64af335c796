#include "app/report/report_command.h"

#include "app/command_arguments.h"
#include "app/report/report_files.h"
#include "app/report_options.h"
#include "app/report_reading.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

namespace dravnik::app {
namespace {

constexpr std::string_view kCommand = "report";

void complain(const std::string& text) { tellError(kCommand, text); }

} // namespace

int runReportCommand(int argc, char** argv, const std::vector<std::string>& arguments)
{
    const ReportOptions options = parseReportOptions(arguments);
    if (!options.error.empty()) {
        return refuseCommandLine(kCommand, options.error, reportUsageText());
    }
    if (options.help) {
        std::fputs(reportUsageText().c_str(), stdout);
        return 0;
    }
    const std::optional<std::filesystem::path> found = dataFolder(kCommand, options.workdir);
    if (!found) {
        return 1;
    }
    const std::filesystem::path& folder = *found;
    // The charts are pictures drawn in memory: no window, whatever display there is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    const ReportData data = readReport(folder, options.filter, core::SystemClock().now());
    const ReportPictures report(data);
    int status = 0;
    if (options.output.empty()) {
        const QByteArray page = report.standaloneHtml().toUtf8();
        if (std::fwrite(page.data(), 1, static_cast<std::size_t>(page.size()), stdout) !=
                static_cast<std::size_t>(page.size()) ||
            std::fflush(stdout) != 0) {
            complain("не вдалося записати звіт у стандартний вивід");
            status = 1;
        }
    } else {
        const QString path = QString::fromStdString(options.output);
        const QString why =
            options.format == ReportFormat::Pdf ? writeReportPdf(report, path) : writeReportHtml(report, path);
        if (!why.isEmpty()) {
            complain(why.toStdString());
            status = 1;
        }
    }
    if (!data.summary.journalFound) {
        complain("у теці " + folder.string() + " немає журналу (events.txt) і файлів History");
        status = 1;
    }
    for (const std::string& reason : data.summary.unreadable) {
        complain("не вдалося прочитати: " + reason);
        status = 1;
    }
    return status;
}

} // namespace dravnik::app

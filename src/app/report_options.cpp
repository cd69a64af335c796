#include "app/report_options.h"

#include "app/history_options.h"

#include <algorithm>

namespace dravnik::app {
namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string setOutput(ReportOptions& options, const std::string& value)
{
    const std::string name = lower(value);
    if (name.ends_with(".pdf")) {
        options.format = ReportFormat::Pdf;
    } else if (name.ends_with(".html") || name.ends_with(".htm")) {
        options.format = ReportFormat::Html;
    } else {
        return "звіт буває у файлі .pdf або .html: " + value;
    }
    options.output = value;
    return {};
}

} // namespace

ReportOptions parseReportOptions(const std::vector<std::string>& arguments)
{
    ReportOptions options;
    options.error = readSearchOptions(arguments, options.workdir, options.filter, options.help,
                                      [&](const std::string& option, const std::string& value) {
                                          return option == "--output" ? setOutput(options, value)
                                                                      : "невідомий параметр: " + option;
                                      });
    return options;
}

std::string reportUsageText()
{
    return "Використання: dravnik report [параметри]\n"
           "Звіт за період: події за видами й годинами, час підтвердження тривог за операторами,\n"
           "рішення, об’єкти з найбільшою кількістю тривог і хибних тривог, втрати зв’язку,\n"
           "порушення розкладу; для одного об’єкта ще й усі його події.\n\n"
           "  --workdir ТЕКА      тека з events.txt, Acks.txt, History і Objects.txt (типово поточна)\n"
           "  --from ДАТА         від дати включно: дд.мм.рр або РРРР-ММ-ДД (типово від першого запису)\n"
           "  --to ДАТА           до дати включно (типово до останнього запису)\n"
           "  --object НОМЕР      об’єкт, чотири символи (можна кілька разів; типово всі)\n"
           "  --output ФАЙЛ       звіт.pdf (сторінки A4) або звіт.html (одна сторінка з\n"
           "                      малюнками всередині); типово HTML у стандартний вивід\n\n"
           "Код виходу: 0 — звіт складено, 1 — файли журналу недоступні або звіт не записано,\n"
           "2 — помилка в параметрах.\n";
}

} // namespace dravnik::app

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
    for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            options.error = option.starts_with("--") ? option + ": потрібне значення" : "невідомий параметр: " + option;
            break;
        }
        const std::string& value = arguments[++i];
        if (option == "--workdir") {
            options.workdir = value;
        } else if (option == "--object") {
            options.error = addObjectOption(options.filter, value);
        } else if (option == "--from") {
            options.error = readDateOption(options.filter.from, value);
        } else if (option == "--to") {
            options.error = readDateOption(options.filter.to, value);
        } else if (option == "--output") {
            options.error = setOutput(options, value);
        } else {
            options.error = "невідомий параметр: " + option;
        }
    }
    if (options.error.empty() && options.filter.from && options.filter.to && *options.filter.from > *options.filter.to) {
        options.error = "початкова дата пізніша за кінцеву";
    }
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

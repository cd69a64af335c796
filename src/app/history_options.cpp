#include "app/history_options.h"

#include "core/cp1251.h"

#include <algorithm>
#include <functional>

namespace dravnik::app {
namespace {

constexpr std::string_view kPorts[] = {"TCP", "COM", "GRF", "TST", "SIA", "SCH"};

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

// "a,b,,c" -> a, b, c
std::vector<std::string> items(const std::string& list)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) {
            result.push_back(list.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return result;
}

bool isCodeCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

std::string readDate(std::optional<core::CalendarDate>& date, const std::string& value)
{
    date = core::parseCalendarDate(value);
    return date ? std::string{} : "невірна дата: " + value + " (дд.мм.рр або РРРР-ММ-ДД)";
}

// Each adds one value to the filter, or returns what is wrong with it.
std::string addCode(core::HistoryFilter& filter, const std::string& value)
{
    const std::string code = upper(value);
    // The code's first character is its category digit.
    if ((code.size() != 3 && code.size() != 4) || !std::all_of(code.begin(), code.end(), isCodeCharacter) ||
        code[code.size() - 3] < '0' || code[code.size() - 3] > '9') {
        return "подія — це код (130) або код із ознакою (E130, R401): " + value;
    }
    filter.codes.push_back(code);
    return {};
}

std::string addKinds(core::HistoryFilter& filter, const std::string& value)
{
    for (const std::string& name : items(value)) {
        const auto* found = std::find(std::begin(kKindNames), std::end(kKindNames), name);
        if (found == std::end(kKindNames)) {
            return "невідомий вид подій: " + name +
                   " (можна: alarm, supervisory, trouble, open-close, bypass, test, other)";
        }
        filter.kinds |= 1u << (found - std::begin(kKindNames));
    }
    return {};
}

std::string addPorts(core::HistoryFilter& filter, const std::string& value)
{
    for (const std::string& name : items(value)) {
        const std::string port = upper(name);
        if (std::find(std::begin(kPorts), std::end(kPorts), port) == std::end(kPorts)) {
            return "невідомий порт: " + name + " (можна: TCP, COM, GRF, TST, SIA, SCH)";
        }
        filter.ports.push_back(port);
    }
    return {};
}

std::string setFormat(HistoryFormat& format, const std::string& value)
{
    if (value == "table") {
        format = HistoryFormat::Table;
    } else if (value == "csv") {
        format = HistoryFormat::Csv;
    } else if (value == "json") {
        format = HistoryFormat::Json;
    } else {
        return "невідомий формат: " + value + " (можна: table, csv, json)";
    }
    return {};
}

} // namespace

std::string addObjectOption(core::HistoryFilter& filter, const std::string& value)
{
    const std::string account = core::utf8ToCp1251(value);
    if (account.size() != 4) {
        return "номер об’єкта має чотири символи: " + value;
    }
    filter.accounts.push_back(account);
    return {};
}

std::string readSearchOptions(const std::vector<std::string>& arguments, std::string& workdir,
                              core::HistoryFilter& filter, bool& help,
                              const std::function<std::string(const std::string&, const std::string&)>& takeOther)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            help = true;
            continue;
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            return option.starts_with("--") ? option + ": потрібне значення" : "невідомий параметр: " + option;
        }
        const std::string& value = arguments[++i];
        std::string error;
        if (option == "--workdir") {
            workdir = value;
        } else if (option == "--object") {
            error = addObjectOption(filter, value);
        } else if (option == "--from") {
            error = readDate(filter.from, value);
        } else if (option == "--to") {
            error = readDate(filter.to, value);
        } else {
            error = takeOther(option, value);
        }
        if (!error.empty()) {
            return error;
        }
    }
    if (filter.from && filter.to && *filter.from > *filter.to) {
        return "початкова дата пізніша за кінцеву";
    }
    return {};
}

const std::string_view kKindNames[7] = {"other", "alarm", "supervisory", "trouble", "open-close", "bypass", "test"};

HistoryOptions parseHistoryOptions(const std::vector<std::string>& arguments)
{
    HistoryOptions options;
    bool kindsGiven = false;
    options.error = readSearchOptions(arguments, options.workdir, options.filter, options.help,
                                      [&](const std::string& option, const std::string& value) -> std::string {
                                          if (option == "--kind") {
                                              if (!kindsGiven) {
                                                  options.filter.kinds = 0;
                                                  kindsGiven = true;
                                              }
                                              return addKinds(options.filter, value);
                                          }
                                          if (option == "--code") {
                                              return addCode(options.filter, value);
                                          }
                                          if (option == "--port") {
                                              return addPorts(options.filter, value);
                                          }
                                          if (option == "--format") {
                                              return setFormat(options.format, value);
                                          }
                                          return "невідомий параметр: " + option;
                                      });
    return options;
}

std::string historyUsageText()
{
    return "Використання: dravnik history [параметри]\n"
           "Події з журналу (events.txt) і з усіх файлів History, найстаріші першими.\n\n"
           "  --workdir ТЕКА      тека з events.txt, History і Objects.txt (типово поточна)\n"
           "  --object НОМЕР      об’єкт, чотири символи (можна кілька разів)\n"
           "  --from ДАТА         від дати включно: дд.мм.рр або РРРР-ММ-ДД\n"
           "  --to ДАТА           до дати включно\n"
           "  --kind ВИДИ         alarm, supervisory, trouble, open-close, bypass, test, other\n"
           "                      (через кому або кілька разів)\n"
           "  --code КОД          E130, R401 або 130 для будь-якої ознаки (можна кілька разів)\n"
           "  --port ПОРТ         TCP, COM, GRF, TST, SIA, SCH (через кому або кілька разів)\n"
           "  --format ФОРМАТ     table, csv (UTF-8, ';') або json (рядок на подію);\n"
           "                      типово таблиця в терміналі, інакше CSV\n\n"
           "Код виходу: 0 — пошук виконано (також коли нічого не знайдено), 1 — файли журналу\n"
           "недоступні, 2 — помилка в параметрах.\n";
}

} // namespace dravnik::app

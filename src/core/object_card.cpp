#include "core/object_card.h"

#include "core/text_lines.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace dravnik::core {
namespace {

constexpr std::array<std::string_view, kPlanKindCount> kPlanSections = {
    "plan:alarm", "plan:fire", "plan:panic", "plan:medical", "plan:trouble", "plan:supervision", "plan:schedule"};
constexpr std::array<std::string_view, kPlanKindCount> kPlanTexts = {
    "Тривога", "Пожежа", "Напад (тривожна кнопка)", "Медична допомога", "Несправність", "Втрата зв'язку",
    "Відкриття поза розкладом"};

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

// "003", "03" and "3" are one number; letters (A-F from some senders) in either case.
std::string numberKey(std::string_view number)
{
    std::string key;
    for (const char c : trimmed(number)) {
        key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    const auto first = key.find_first_not_of('0');
    return first == std::string::npos ? (key.empty() ? key : std::string("0")) : key.substr(first);
}

bool isNumberKey(std::string_view key)
{
    return !key.empty() && key.size() <= 4 &&
           std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
           });
}

std::optional<int> position(std::string_view key)
{
    int value = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (key.empty() || error != std::errc{} || end != key.data() + key.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.emplace_back(trimmed(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string nameIn(const std::vector<std::pair<std::string, std::string>>& names, std::string_view number)
{
    const std::string key = numberKey(number);
    for (const auto& [written, name] : names) {
        if (numberKey(written) == key) {
            return name;
        }
    }
    return {};
}

int codeOf(std::string_view shownKey)
{
    int code = -1;
    if (shownKey.size() == 4) {
        std::from_chars(shownKey.data() + 1, shownKey.data() + 4, code);
    }
    return code;
}

// A value stays on its line; a contact's field keeps out of the separators.
std::string oneLine(std::string_view value, std::string_view separators = "")
{
    std::string line(value);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        } else if (separators.find(c) != std::string_view::npos) {
            c = c == ',' ? ' ' : ',';
        }
    }
    return std::string(trimmed(line));
}

} // namespace

std::string_view planSection(PlanKind kind) { return kPlanSections[static_cast<std::size_t>(kind)]; }
std::string_view planKindText(PlanKind kind) { return kPlanTexts[static_cast<std::size_t>(kind)]; }

std::optional<PlanKind> planKindOf(std::string_view shownKey, bool fromSupervision)
{
    if (shownKey.empty() || (shownKey[0] != 'E' && shownKey[0] != 'P')) {
        return std::nullopt;
    }
    const int code = codeOf(shownKey);
    if (code >= 100 && code <= 109) return PlanKind::Medical;
    if (code >= 110 && code <= 119) return PlanKind::Fire;
    if (code >= 120 && code <= 129) return PlanKind::Panic;
    if (code >= 130 && code <= 199) return PlanKind::Alarm;
    if (code == 350 && fromSupervision) return PlanKind::SupervisionLoss;
    if (code >= 300 && code <= 399) return PlanKind::Trouble;
    if (code == 451 || code == 453 || code == 454) return PlanKind::OutOfSchedule;
    return std::nullopt;
}

bool namesAUser(std::string_view shownKey)
{
    const int code = codeOf(shownKey);
    return code >= 400 && code <= 499;
}

std::string ObjectCard::zoneName(std::string_view zone) const { return nameIn(zones, zone); }
std::string ObjectCard::userName(std::string_view user) const { return nameIn(users, user); }

const std::vector<std::string>& ObjectCard::planFor(PlanKind kind) const
{
    const std::vector<std::string>& own = plans[static_cast<std::size_t>(kind)];
    const bool alarmLike = kind == PlanKind::Fire || kind == PlanKind::Panic || kind == PlanKind::Medical;
    return own.empty() && alarmLike ? plans[static_cast<std::size_t>(PlanKind::Alarm)] : own;
}

const std::vector<std::pair<std::string, std::string>>* ObjectCard::section(std::string_view name) const
{
    const std::string wanted = lower(name);
    for (const auto& [section, lines] : otherSections) {
        if (section == wanted) {
            return &lines;
        }
    }
    return nullptr;
}

CardReading readObjectCard(std::string_view text)
{
    CardReading reading;
    ObjectCard& card = reading.card;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::string section;
    std::map<int, CardContact> contacts;
    std::array<std::map<int, std::string>, kPlanKindCount> plans;
    int lineNumber = 0;
    const auto problem = [&](const std::string& what) {
        reading.problems.push_back("рядок " + std::to_string(lineNumber) + ": " + what);
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                problem("незакритий заголовок розділу");
                section = "?";
                continue;
            }
            section = lower(trimmed(line.substr(1, line.size() - 2)));
            const bool known = section == "object" || section == "contacts" || section == "zones" ||
                               section == "users" ||
                               std::find(kPlanSections.begin(), kPlanSections.end(), section) != kPlanSections.end();
            if (!known && !card.section(section)) {
                card.otherSections.push_back({section, {}});
            }
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem("немає знака «=»");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string value(trimmed(line.substr(equals + 1)));
        if (section == "object") {
            const std::string name = lower(key);
            if (name == "name") {
                card.name = value;
            } else if (name == "address") {
                card.address = value;
            } else if (name == "note") {
                card.notes.push_back(value);
            } else {
                problem("невідомий ключ «" + std::string(key) + "»");
            }
        } else if (section == "zones" || section == "users") {
            if (!isNumberKey(key)) {
                problem("номер «" + std::string(key) + "» не є номером зони чи користувача");
                continue;
            }
            (section == "zones" ? card.zones : card.users).push_back({std::string(key), value});
        } else if (section == "contacts") {
            const std::optional<int> at = position(key);
            if (!at) {
                problem("контакт має мати номер у черзі дзвінків (1, 2, ...)");
                continue;
            }
            const std::vector<std::string> parts = split(value, ';');
            CardContact contact{parts[0], parts.size() > 1 ? parts[1] : std::string{}, {},
                                parts.size() > 3 ? parts[3] : std::string{}};
            if (parts.size() > 2) {
                for (std::string& phone : split(parts[2], ',')) {
                    if (!phone.empty()) {
                        contact.phones.push_back(std::move(phone));
                    }
                }
            }
            contacts[*at] = std::move(contact);
        } else if (const auto plan = std::find(kPlanSections.begin(), kPlanSections.end(), section);
                   plan != kPlanSections.end()) {
            const std::optional<int> at = position(key);
            if (!at) {
                problem("крок плану має мати номер (1, 2, ...)");
                continue;
            }
            plans[static_cast<std::size_t>(plan - kPlanSections.begin())][*at] = value;
        } else if (section.empty() || section == "?") {
            problem("рядок поза розділом");
        } else {
            for (auto& [name, lines] : card.otherSections) {
                if (name == section) {
                    lines.push_back({std::string(key), value});
                }
            }
        }
    }
    for (auto& [at, contact] : contacts) {
        card.contacts.push_back(std::move(contact));
    }
    for (std::size_t kind = 0; kind < kPlanKindCount; ++kind) {
        for (auto& [at, step] : plans[kind]) {
            card.plans[kind].push_back(std::move(step));
        }
    }
    return reading;
}

std::string writeObjectCard(const ObjectCard& card)
{
    std::string text = "[object]\r\nname=" + oneLine(card.name) + "\r\naddress=" + oneLine(card.address) + "\r\n";
    for (const std::string& note : card.notes) {
        text += "note=" + oneLine(note) + "\r\n";
    }
    text += "\r\n[contacts]\r\n; ім'я; хто; телефони через кому; кодове слово\r\n";
    for (std::size_t i = 0; i < card.contacts.size(); ++i) {
        const CardContact& contact = card.contacts[i];
        std::string phones;
        for (const std::string& phone : contact.phones) {
            phones += (phones.empty() ? "" : ", ") + oneLine(phone, ";,");
        }
        text += std::to_string(i + 1) + "=" + oneLine(contact.name, ";") + "; " + oneLine(contact.who, ";") + "; " +
                phones + "; " + oneLine(contact.codeWord, ";") + "\r\n";
    }
    for (const auto& [section, names] : {std::pair{"zones", &card.zones}, std::pair{"users", &card.users}}) {
        text += "\r\n[" + std::string(section) + "]\r\n";
        for (const auto& [number, name] : *names) {
            text += oneLine(number) + "=" + oneLine(name) + "\r\n";
        }
    }
    for (std::size_t kind = 0; kind < kPlanKindCount; ++kind) {
        text += "\r\n[" + std::string(kPlanSections[kind]) + "]\r\n";
        for (std::size_t step = 0; step < card.plans[kind].size(); ++step) {
            text += std::to_string(step + 1) + "=" + oneLine(card.plans[kind][step]) + "\r\n";
        }
    }
    for (const auto& [section, lines] : card.otherSections) {
        text += "\r\n[" + section + "]\r\n";
        for (const auto& [key, value] : lines) {
            text += oneLine(key) + "=" + oneLine(value) + "\r\n";
        }
    }
    return text;
}

} // namespace dravnik::core

#include "app/history_formats.h"

#include "app/history_options.h"
#include "app/terminal_style.h"
#include "core/event_table.h"
#include "core/json_text.h"

namespace dravnik::app {

using core::appendJsonString;

namespace {

// Display widths of the readable table.
constexpr std::size_t kTableWidths[] = {17, 4, 6, 52, 5, 7, 30, 17, 13, 20, 9, 34, 30, 0};

std::size_t characters(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::string dateTime(const core::LocalDateTime& t) { return core::formatDate(t) + ' ' + core::formatTime(t); }

void field(std::string& out, std::string_view name, std::string_view value)
{
    out += ",\"";
    out += name;
    out += "\":";
    appendJsonString(out, value);
}

// An empty text is null: not on record.
void nullableField(std::string& out, std::string_view name, std::string_view value)
{
    if (!value.empty()) {
        field(out, name, value);
        return;
    }
    out += ",\"";
    out += name;
    out += "\":null";
}

std::string joined(const std::vector<std::string>& links)
{
    std::string text;
    for (const std::string& link : links) {
        text += text.empty() ? "" : " ";
        text += link;
    }
    return text;
}

} // namespace

std::vector<std::string> historyColumns()
{
    std::vector<std::string> columns(std::begin(core::kColumnHeaders), std::end(core::kColumnHeaders));
    columns.back().erase(0, columns.back().find_first_not_of(' '));
    columns.emplace_back("Підтверджено");
    columns.emplace_back("Очікування, с");
    columns.emplace_back("Оператор");
    columns.emplace_back("№ рішення");
    columns.emplace_back("Рішення");
    columns.emplace_back("Коментар");
    columns.emplace_back("Посилання");
    return columns;
}

std::vector<std::string> historyCells(const core::HistoryEvent& event)
{
    const auto& ack = event.acknowledgement;
    return {dateTime(event.when),
            event.port,
            event.object,
            event.name.empty() ? event.look.text() : event.look.text() + " — " + event.name,
            event.group,
            event.zone,
            event.address,
            ack ? dateTime(ack->acknowledged) : std::string{},
            ack ? std::to_string(ack->waitedSeconds) : std::string{},
            ack ? ack->operatorName : std::string{},
            ack && ack->disposition != 0 ? std::to_string(ack->disposition) : std::string{},
            event.dispositionText,
            ack ? ack->comment : std::string{},
            joined(event.links)};
}

std::string csvRecord(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out.push_back(';');
        }
        const std::string& text = fields[i];
        if (text.find_first_of(";\"\r\n") == std::string::npos) {
            out += text;
            continue;
        }
        out.push_back('"');
        for (const char c : text) {
            if (c == '"') {
                out.push_back('"');
            }
            out.push_back(c);
        }
        out.push_back('"');
    }
    out += "\r\n";
    return out;
}

std::string historyJsonLine(const core::HistoryEvent& event)
{
    std::string out = "{\"date\":";
    appendJsonString(out, core::formatIsoDate(core::dateOf(event.when)));
    field(out, "time", core::formatTime(event.when));
    field(out, "port", event.port);
    field(out, "object", event.object);
    field(out, "key", event.look.key);
    field(out, "event", event.look.text());
    field(out, "kind", kKindNames[event.look.category]);
    out += ",\"restore\":";
    out += event.look.restore ? "true" : "false";
    out += ",\"colour\":";
    const std::string_view colour = core::colourName(event.look.colour);
    if (colour.empty()) {
        out += "null";
    } else {
        appendJsonString(out, colour);
    }
    field(out, "group", event.group);
    field(out, "zone", event.zone);
    field(out, "address", event.address);
    if (!event.name.empty()) {
        field(out, "name", event.name);
    }
    out += ",\"acknowledged\":";
    if (const auto& ack = event.acknowledgement) {
        out += "{\"date\":";
        appendJsonString(out, core::formatIsoDate(core::dateOf(ack->acknowledged)));
        field(out, "time", core::formatTime(ack->acknowledged));
        out += ",\"waited\":" + std::to_string(ack->waitedSeconds);
        nullableField(out, "operator", ack->operatorName);
        out += ",\"disposition\":";
        if (ack->disposition != 0) {
            out += "{\"number\":" + std::to_string(ack->disposition);
            nullableField(out, "text", event.dispositionText);
            out += "}";
        } else {
            out += "null";
        }
        nullableField(out, "comment", ack->comment);
        out += "}";
    } else {
        out += "null";
    }
    if (!event.links.empty()) {
        out += ",\"links\":";
        core::appendJsonStrings(out, event.links);
    }
    out += "}\n";
    return out;
}

std::string historyTableLine(const std::vector<std::string>& cells, std::string_view style)
{
    std::string out(style);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out += cells[i];
        const std::size_t width = i < std::size(kTableWidths) ? kTableWidths[i] : 0;
        if (i + 1 < cells.size()) {
            out.append(width > characters(cells[i]) ? width - characters(cells[i]) : 0, ' ');
            out += "  ";
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    if (!style.empty()) {
        out += kAnsiReset;
    }
    out.push_back('\n');
    return out;
}

} // namespace dravnik::app

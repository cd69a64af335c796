#include "app/terminal_event_sink.h"

#include "app/terminal_style.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace dravnik::app {
namespace {

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kWarning = "\x1b[1;33m";
constexpr std::string_view kError = "\x1b[1;31m";

} // namespace

void TerminalEventSink::line(std::string_view style, const std::string& text)
{
    const std::string out = style.empty() ? text + "\n" : std::string(style) + text + std::string(kAnsiReset) + "\n";
    std::fwrite(out.data(), 1, out.size(), m_out);
    std::fflush(m_out);
}

void TerminalEventSink::ready()
{
    line(kDim, "Дравнік готовий. Команди: set, click, key, answer, file, get, ack, quit.");
}

void TerminalEventSink::row(int, const std::array<std::string, 7>& cells, std::string_view colour,
                            const std::vector<std::string>& links)
{
    // Date and time, port, object, event, group, zone, address, links.
    std::string text = cells[0] + "  " + cells[1] + "  " + cells[2] + "  " + cells[3] + "  гр." + cells[4] + " зона " +
                       cells[5] + (cells[6].empty() ? "" : "  " + cells[6]);
    for (const std::string& link : links) {
        text += "  " + link;
    }
    line(ansiStyleOf(colour), text);
}

void TerminalEventSink::rowDeleted(int) {}

void TerminalEventSink::sound(std::string_view sound)
{
    if (sound == "alarm-wave" || sound == "fault-wave") {
        std::fputc('\a', m_out);
        std::fflush(m_out);
    }
}

void TerminalEventSink::status(int panel, std::string_view text)
{
    if (panel == 3) {
        if (!text.empty()) {
            line(kWarning, "[увага] " + std::string(text));
        }
        return;
    }
    line(kDim, std::string(text));
}

void TerminalEventSink::message(std::string_view text) { line(kWarning, "[повідомлення] " + std::string(text)); }

void TerminalEventSink::confirm(std::string_view text, bool yes)
{
    line(kWarning, "[питання] " + std::string(text) + " -> " + (yes ? "так" : "ні"));
}

void TerminalEventSink::value(std::string_view name, const QJsonValue& value)
{
    const QJsonDocument document = value.isArray()    ? QJsonDocument(value.toArray())
                                   : value.isObject() ? QJsonDocument(value.toObject())
                                                      : QJsonDocument(QJsonArray{value});
    QByteArray text = document.toJson(QJsonDocument::Compact);
    if (!value.isArray() && !value.isObject()) {
        text = text.mid(1, text.size() - 2); // a single value without its brackets
    }
    line({}, std::string(name) + " = " + text.toStdString());
}

void TerminalEventSink::error(std::string_view text) { line(kError, "[помилка] " + std::string(text)); }

void TerminalEventSink::acknowledged(const Acknowledgement& ack)
{
    std::string text = "[підтверджено] " + ack.journalLine + " (чекала " + std::to_string(ack.waitedSeconds) + " с";
    if (!ack.operatorName.empty()) {
        text += ", " + ack.operatorName;
    }
    if (ack.disposition != 0) {
        text += ", рішення " + std::to_string(ack.disposition);
    }
    if (!ack.comment.empty()) {
        text += ": " + ack.comment;
    }
    line(kDim, text + ")");
}

void TerminalEventSink::operatorChanged(std::string_view name, std::string_view role)
{
    line(kDim, name.empty() ? std::string("[оператор] ніхто не увійшов")
                            : "[оператор] " + std::string(name) + " (" + std::string(role) + ")");
}

void TerminalEventSink::held(int row, std::string_view by)
{
    line(kDim, "[рядок " + std::to_string(row) + "] " + (by.empty() ? std::string("ніхто не тримає") : "тримає " + std::string(by)));
}

void TerminalEventSink::awaiting(int count)
{
    if (count == 0) {
        line(kDim, "Усі тривоги підтверджено");
    } else {
        line(kWarning, "Чекають підтвердження: " + std::to_string(count) + " (ack РЯДОК або ack all)");
    }
}

void TerminalEventSink::card(std::string_view object, const QJsonObject& card)
{
    if (card.isEmpty()) {
        line(kDim, "[картка] об'єкт " + std::string(object) + " не має картки");
        return;
    }
    line({}, "[картка] об'єкт " + std::string(object) + ":\n" +
                 QJsonDocument(card).toJson(QJsonDocument::Indented).trimmed().toStdString());
}

void TerminalEventSink::planStep(int row, int step, std::string_view text)
{
    line(kDim, "[крок плану] рядок " + std::to_string(row) + ", " + std::to_string(step) + ". " + std::string(text));
}

} // namespace dravnik::app

#include "app/json_event_sink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dravnik::app {
namespace {

QString text(std::string_view bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

QJsonObject event(const char* name) { return {{QStringLiteral("event"), QLatin1String(name)}}; }

void emitLine(std::FILE* out, const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out);
    std::fflush(out);
}

} // namespace

void JsonEventSink::ready() { emitLine(m_out, event("ready")); }

void JsonEventSink::row(int row, const std::array<std::string, 7>& cells, std::string_view colour)
{
    QJsonObject object = event("row");
    object.insert(QStringLiteral("row"), row);
    QJsonArray array;
    for (const std::string& cell : cells) {
        array.append(text(cell));
    }
    object.insert(QStringLiteral("cells"), array);
    object.insert(QStringLiteral("colour"), colour.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text(colour)));
    emitLine(m_out, object);
}

void JsonEventSink::rowDeleted(int row)
{
    QJsonObject object = event("row-deleted");
    object.insert(QStringLiteral("row"), row);
    emitLine(m_out, object);
}

void JsonEventSink::sound(std::string_view sound)
{
    QJsonObject object = event("sound");
    object.insert(QStringLiteral("sound"), text(sound));
    emitLine(m_out, object);
}

void JsonEventSink::status(int panel, std::string_view statusText)
{
    QJsonObject object = event("status");
    object.insert(QStringLiteral("panel"), panel);
    object.insert(QStringLiteral("text"), text(statusText));
    emitLine(m_out, object);
}

void JsonEventSink::message(std::string_view messageText)
{
    QJsonObject object = event("message");
    object.insert(QStringLiteral("text"), text(messageText));
    emitLine(m_out, object);
}

void JsonEventSink::confirm(std::string_view question, bool yes)
{
    QJsonObject object = event("confirm");
    object.insert(QStringLiteral("text"), text(question));
    object.insert(QStringLiteral("answer"), yes ? QStringLiteral("yes") : QStringLiteral("no"));
    emitLine(m_out, object);
}

void JsonEventSink::value(std::string_view name, const QJsonValue& value)
{
    QJsonObject object = event("value");
    object.insert(QStringLiteral("name"), text(name));
    object.insert(QStringLiteral("value"), value);
    emitLine(m_out, object);
}

void JsonEventSink::error(std::string_view errorText)
{
    QJsonObject object = event("error");
    object.insert(QStringLiteral("text"), text(errorText));
    emitLine(m_out, object);
}

} // namespace dravnik::app

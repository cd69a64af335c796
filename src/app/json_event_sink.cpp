#include "app/json_event_sink.h"

#include "core/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dravnik::app {

using core::appendJsonString;

JsonEventSink::JsonEventSink(std::FILE* out) : m_out(out)
{
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    QObject::connect(&m_flush, &QTimer::timeout, &m_flush, [this] { flush(); });
}

JsonEventSink::~JsonEventSink() { flush(); }

void JsonEventSink::flush()
{
    if (!m_pending.empty()) {
        std::fwrite(m_pending.data(), 1, m_pending.size(), m_out);
        m_pending.clear();
    }
    std::fflush(m_out);
}

// Fields are written in the order of their names, as before.
std::string& JsonEventSink::begin(std::string_view name)
{
    m_pending += "{\"event\":";
    appendJsonString(m_pending, name);
    return m_pending;
}

void JsonEventSink::end()
{
    m_pending += "}\n";
    if (!m_flush.isActive()) {
        m_flush.start();
    }
}

void JsonEventSink::ready()
{
    begin("ready");
    end();
}

void JsonEventSink::row(int row, const std::array<std::string, 7>& cells, std::string_view colour,
                        const std::vector<std::string>& links)
{
    m_pending += "{\"cells\":";
    core::appendJsonStrings(m_pending, cells);
    m_pending += ",\"colour\":";
    if (colour.empty()) {
        m_pending += "null";
    } else {
        appendJsonString(m_pending, colour);
    }
    m_pending += ",\"event\":\"row\"";
    if (!links.empty()) {
        m_pending += ",\"links\":";
        core::appendJsonStrings(m_pending, links);
    }
    m_pending += ",\"row\":" + std::to_string(row);
    end();
}

void JsonEventSink::rowDeleted(int row)
{
    begin("row-deleted") += ",\"row\":" + std::to_string(row);
    end();
}

void JsonEventSink::sound(std::string_view sound)
{
    begin("sound") += ",\"sound\":";
    appendJsonString(m_pending, sound);
    end();
}

void JsonEventSink::status(int panel, std::string_view text)
{
    begin("status") += ",\"panel\":" + std::to_string(panel) + ",\"text\":";
    appendJsonString(m_pending, text);
    end();
}

void JsonEventSink::message(std::string_view text)
{
    begin("message") += ",\"text\":";
    appendJsonString(m_pending, text);
    end();
}

void JsonEventSink::confirm(std::string_view text, bool yes)
{
    m_pending += yes ? "{\"answer\":\"yes\"" : "{\"answer\":\"no\"";
    m_pending += ",\"event\":\"confirm\",\"text\":";
    appendJsonString(m_pending, text);
    end();
}

void JsonEventSink::value(std::string_view name, const QJsonValue& value)
{
    // Wrapped in an array so that any value, a bare number too, goes through the encoder.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    begin("value") += ",\"name\":";
    appendJsonString(m_pending, name);
    m_pending += ",\"value\":";
    m_pending.append(wrapped.constData() + 1, static_cast<std::size_t>(wrapped.size() - 2));
    end();
}

void JsonEventSink::error(std::string_view text)
{
    begin("error") += ",\"text\":";
    appendJsonString(m_pending, text);
    end();
}

void JsonEventSink::acknowledged(const Acknowledgement& ack)
{
    begin("ack") += ",\"line\":";
    appendJsonString(m_pending, ack.journalLine);
    m_pending += ",\"row\":" + (ack.row == 0 ? std::string("null") : std::to_string(ack.row)) +
                 ",\"waited\":" + std::to_string(ack.waitedSeconds) + ",\"operator\":";
    if (ack.operatorName.empty()) {
        m_pending += "null";
    } else {
        appendJsonString(m_pending, ack.operatorName);
    }
    m_pending += ",\"disposition\":" + (ack.disposition == 0 ? std::string("null") : std::to_string(ack.disposition)) +
                 ",\"comment\":";
    appendJsonString(m_pending, ack.comment);
    end();
}

void JsonEventSink::operatorChanged(std::string_view name, std::string_view role)
{
    begin("operator") += ",\"name\":";
    if (name.empty()) {
        m_pending += "null,\"role\":null";
    } else {
        appendJsonString(m_pending, name);
        m_pending += ",\"role\":";
        appendJsonString(m_pending, role);
    }
    end();
}

void JsonEventSink::held(int row, std::string_view by)
{
    begin("held") += ",\"row\":" + std::to_string(row) + ",\"by\":";
    if (by.empty()) {
        m_pending += "null";
    } else {
        appendJsonString(m_pending, by);
    }
    end();
}

void JsonEventSink::awaiting(int count)
{
    m_pending += "{\"count\":" + std::to_string(count) + ",\"event\":\"awaiting\"";
    end();
}

void JsonEventSink::card(std::string_view object, const QJsonObject& card)
{
    begin("card") += ",\"object\":";
    appendJsonString(m_pending, object);
    m_pending += card.isEmpty() ? ",\"found\":false" : ",\"found\":true";
    if (!card.isEmpty()) {
        // The card's own fields follow, as one object of them.
        const QByteArray fields = QJsonDocument(card).toJson(QJsonDocument::Compact);
        m_pending += ',';
        m_pending.append(fields.constData() + 1, static_cast<std::size_t>(fields.size() - 2));
    }
    end();
}

void JsonEventSink::planStep(int row, int step, std::string_view text)
{
    begin("step") += ",\"row\":" + std::to_string(row) + ",\"step\":" + std::to_string(step) + ",\"text\":";
    appendJsonString(m_pending, text);
    end();
}

} // namespace dravnik::app

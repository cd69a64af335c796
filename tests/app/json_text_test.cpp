#include "core/json_text.h"

#include <QJsonDocument>
#include <QJsonArray>

#include <gtest/gtest.h>

using dravnik::core::appendJsonString;

TEST(JsonText, EscapesWhatJsonNeedsAndKeepsUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"Тривога в зоні", "\"Тривога в зоні\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\r\n\t\b\f", "\"\\r\\n\\t\\b\\f\""},
        {std::string("\x01\x1f\x00", 3), "\"\\u0001\\u001f\\u0000\""},
        {"\x7f", "\"\x7f\""},
    };
    for (const auto& [text, json] : cases) {
        std::string out;
        appendJsonString(out, text);
        EXPECT_EQ(out, json);
    }
}

TEST(JsonText, AnyBytesGiveValidJson)
{
    for (const std::string& bytes : {std::string("\xFF\xFE"), std::string("\xC3"), std::string("\xED\xA0\x80"),
                                    std::string("\xF4\x90\x80\x80"), std::string("ok\xE2\x82")}) {
        std::string out = "[";
        appendJsonString(out, bytes);
        out += "]";
        QJsonParseError error{};
        QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    }
}

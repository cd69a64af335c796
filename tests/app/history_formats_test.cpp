#include "app/history_formats.h"

#include <gtest/gtest.h>

using namespace dravnik;

namespace {

core::HistoryEvent event(const char* key, std::string address, long long waited = -1,
                         std::vector<std::string> links = {})
{
    core::HistoryEvent e;
    e.when = {2025, 12, 9, 18, 30, 5};
    e.port = "TCP";
    e.object = "5555";
    e.look = core::lookOfEvent(key);
    e.group = "01";
    e.zone = "003";
    e.address = std::move(address);
    e.journalLine = std::string("09.12.25 18:30:05 TCP: 5555->") + key + "->01->003";
    if (waited >= 0) {
        e.acknowledgement = core::AckRecord{{2025, 12, 9, 18, 31, 0}, e.journalLine, waited};
    }
    e.links = std::move(links);
    return e;
}

// Acknowledged by an operator with a disposition and a comment.
core::HistoryEvent decided(const char* key, std::string comment)
{
    core::HistoryEvent e = event(key, "вул. Садова 12", 55);
    e.acknowledgement->operatorName = "Іван Петренко";
    e.acknowledgement->disposition = 2;
    e.acknowledgement->comment = std::move(comment);
    e.dispositionText = "Хибна тривога";
    return e;
}

} // namespace

TEST(HistoryFormats, CsvIsByteExactWithQuotesSemicolonsAndCyrillic)
{
    std::string csv(app::kUtf8Bom);
    csv += app::csvRecord(app::historyColumns());
    csv += app::csvRecord(app::historyCells(event("E130", "вул. Садова 12", 55)));
    csv += app::csvRecord(app::historyCells(event("R401", "пр. \"Перемоги\"; корп. 2")));
    csv += app::csvRecord(app::historyCells(event("E602", "рядок\r\nдругий")));
    csv += app::csvRecord(app::historyCells(event("E799", "")));
    csv += app::csvRecord(app::historyCells(decided("E130", "сусіди; \"все гаразд\"")));
    csv += app::csvRecord(app::historyCells(event("E130", "", -1, {"https://a.example/1.jpg", "rtsp://b.example/c"})));
    EXPECT_EQ(csv, "\xEF\xBB\xBF"
                   "Дата/Час;Порт;Об`єкт;Подія;Група;Зон/Кор;Адреса;Підтверджено;Очікування, с;"
                   "Оператор;№ рішення;Рішення;Коментар;Посилання\r\n"
                   "09.12.25 18:30:05;TCP;5555;E130: Тривога в зоні;01;003;вул. Садова 12;09.12.25 18:31:00;55;;;;;\r\n"
                   "09.12.25 18:30:05;TCP;5555;R401: Відновлення-Постановка користувачем;01;003;"
                   "\"пр. \"\"Перемоги\"\"; корп. 2\";;;;;;;\r\n"
                   "09.12.25 18:30:05;TCP;5555;E602: Періодичний тест;01;003;\"рядок\r\nдругий\";;;;;;;\r\n"
                   "09.12.25 18:30:05;TCP;5555;E799;01;003;;;;;;;;\r\n"
                   "09.12.25 18:30:05;TCP;5555;E130: Тривога в зоні;01;003;вул. Садова 12;09.12.25 18:31:00;55;"
                   "Іван Петренко;2;Хибна тривога;\"сусіди; \"\"все гаразд\"\"\";\r\n"
                   "09.12.25 18:30:05;TCP;5555;E130: Тривога в зоні;01;003;;;;;;;;https://a.example/1.jpg rtsp://b.example/c\r\n");
}

TEST(HistoryFormats, JsonLineForScripts)
{
    EXPECT_EQ(app::historyJsonLine(event("3401", "вул. \"Нова\"", 55)),
              "{\"date\":\"2025-12-09\",\"time\":\"18:30:05\",\"port\":\"TCP\",\"object\":\"5555\",\"key\":\"R401\","
              "\"event\":\"R401: Відновлення-Постановка користувачем\",\"kind\":\"open-close\",\"restore\":true,"
              "\"colour\":\"highlight\",\"group\":\"01\",\"zone\":\"003\",\"address\":\"вул. \\\"Нова\\\"\","
              "\"acknowledged\":{\"date\":\"2025-12-09\",\"time\":\"18:31:00\",\"waited\":55,\"operator\":null,"
              "\"disposition\":null,\"comment\":null}}\n");
    const std::string withDecision = app::historyJsonLine(decided("E130", "все \"гаразд\""));
    EXPECT_TRUE(withDecision.ends_with(
        ",\"acknowledged\":{\"date\":\"2025-12-09\",\"time\":\"18:31:00\",\"waited\":55,\"operator\":\"Іван Петренко\","
        "\"disposition\":{\"number\":2,\"text\":\"Хибна тривога\"},\"comment\":\"все \\\"гаразд\\\"\"}}\n"))
        << withDecision;
    core::HistoryEvent named = event("E130", "");
    named.name = "Кухня, вікно";
    EXPECT_EQ(app::historyCells(named)[3], "E130: Тривога в зоні — Кухня, вікно");
    EXPECT_NE(app::historyJsonLine(named).find(R"("address":"","name":"Кухня, вікно","acknowledged")"), std::string::npos)
        << app::historyJsonLine(named);
    const std::string other = app::historyJsonLine(event("E799", ""));
    EXPECT_NE(other.find("\"kind\":\"other\",\"restore\":false,\"colour\":null"), std::string::npos) << other;
    EXPECT_TRUE(other.ends_with(",\"acknowledged\":null}\n")) << other;
    EXPECT_TRUE(app::historyJsonLine(event("E130", "", -1, {"https://a.example/1.jpg"}))
                    .ends_with(",\"acknowledged\":null,\"links\":[\"https://a.example/1.jpg\"]}\n"));
}

TEST(HistoryFormats, TableLinesAlignByCharactersNotBytes)
{
    const std::string header = app::historyTableLine(app::historyColumns());
    const std::string row = app::historyTableLine(app::historyCells(event("E130", "вул. Садова 12")), "\x1b[97;41m");
    const std::string acknowledged = app::historyTableLine(app::historyCells(event("E130", "вул. Садова 12", 55)));
    EXPECT_EQ(header, "Дата/Час           Порт  Об`єкт  Подія                                                 Група  "
                      "Зон/Кор  Адреса                          Підтверджено       Очікування, с  Оператор            "
                      "  № рішення  Рішення                             Коментар                        Посилання\n");
    EXPECT_EQ(row, "\x1b[97;41m09.12.25 18:30:05  TCP   5555    E130: Тривога в зоні                                  "
                   "01     003      вул. Садова 12\x1b[0m\n");
    EXPECT_EQ(acknowledged, "09.12.25 18:30:05  TCP   5555    E130: Тривога в зоні                                  "
                            "01     003      вул. Садова 12                  09.12.25 18:31:00  55\n");
    EXPECT_TRUE(app::historyTableLine(app::historyCells(decided("E130", "тест")))
                    .ends_with("09.12.25 18:31:00  55             Іван Петренко         2          Хибна тривога"
                               "                       тест\n"));
}

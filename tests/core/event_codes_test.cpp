#include "core/cp1251.h"
#include "core/event_codes.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(EventCodes, DescribesKeysByFullKeyThenCodeThenCategory)
{
    const std::pair<const char*, const char*> cases[] = {
        {"E130", "Тривога в зоні"},
        {"R130", "Норма після Тривоги в зоні"},
        {"P130", "Якась Тривога"},
        {"E400", "Знімання з охорони"},
        {"R400", "Постановка на охорону"},
        {"P400", "Щось поставлено або знято"},
        {"R401", "Постановка користувачем"},
        {"E602", "Періодичний тест"},
        {"R602", "Періодичний тест"},
        {"E6AA", "Передано команду опитування"},
        {"E6B2", "Виключено віртуальний вихід 1"},
        {"E6aa", "Якийсь тест"},
        {"E350", "Немає зв`язку зі станцією моніторингу"},
        {"R350", "Немає зв`язку зі станцією моніторингу"},
        {"E101", "Натиснута Кнопка Паніки"},
        {"E120", "Натиснута Кнопка Паніки"},
        {"E199", "Якась Тривога"},
        {"E299", "Якась подія спостереження"},
        {"E399", "Якась несправність"},
        {"E599", "Якась подія обходів"},
        {"E351", "Несправність лінії №1"},
        {"E7AA", ""},
        // Codes of the published Contact ID list the table named later.
        {"E131", "Тривога по периметру"},
        {"E132", "Тривога всередині приміщення"},
        {"R162", "Тривога Чадний газ"},
        {"E200", "Пожежний нагляд"},
        {"E383", "Тампер сенсора"},
        {"E441", "Постановка в режимі Вдома"},
        {"E573", "Охоронна зона вимкнена"},
        {"E607", "Режим тесту проходом"},
        // The desk's own schedule exceptions and their restores.
        {"E451", "Знято з охорони поза розкладом"},
        {"R451", "Вхід або користувач до встановленого часу"},
        {"E453", "Не знято з охорони вчасно"},
        {"R453", "Знято з охорони із запізненням"},
        {"E454", "Не поставлено під охорону вчасно"},
        {"R454", "Поставлено під охорону із запізненням"},
    };
    for (const auto& [key, text] : cases) {
        EXPECT_EQ(DescribeEvent(key), text) << key;
    }
}

TEST(EventCodes, TableHasAllEntriesAndEveryTextFitsTheCodePage)
{
    EXPECT_EQ(eventCodeEntryCount(), 241U);
    for (int code = 100; code < 700; ++code) {
        const std::string key = "E" + std::to_string(code);
        const std::string text(DescribeEvent(key));
        EXPECT_EQ(cp1251ToUtf8(utf8ToCp1251(text)), text) << key;
        EXPECT_EQ(utf8ToCp1251(text).find('?'), std::string::npos) << key;
    }
}

#include "core/event_look.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(EventLook, CategoryColourAndTextOfAKey)
{
    struct Case {
        const char* key;
        int category;
        bool restore;
        RowColour colour;
        const char* text;
    };
    const Case cases[] = {
        {"E130", 1, false, RowColour::Red, "E130: Тривога в зоні"},
        {"R130", 1, true, RowColour::None, "R130: Відновлення-Норма після Тривоги в зоні"},
        {"1130", 1, false, RowColour::Red, "E130: Тривога в зоні"},
        {"P130", 1, false, RowColour::Red, "P130: Якась Тривога"},
        {"E201", 2, false, RowColour::MoneyGreen, "E201: Низький тиск води"},
        {"E301", 3, false, RowColour::Yellow, "E301: Відсутність основного живлення"},
        {"E401", 4, false, RowColour::Aqua, "E401: Знімання користувачем"},
        {"3401", 4, true, RowColour::Highlight, "R401: Відновлення-Постановка користувачем"},
        {"r401", 4, false, RowColour::Aqua, "r401: Щось поставлено або знято"},
        {"E570", 5, false, RowColour::Lime, "E570: Зона вимкнена"},
        {"R602", 6, true, RowColour::None, "R602: Відновлення-Періодичний тест"},
        {"E6AA", 6, false, RowColour::Cream, "E6AA: Передано команду опитування"},
        {"E799", 0, false, RowColour::None, "E799"},
        {"", 0, false, RowColour::None, ""},
    };
    for (const Case& c : cases) {
        const EventLook look = lookOfEvent(c.key);
        EXPECT_EQ(look.category, c.category) << c.key;
        EXPECT_EQ(look.restore, c.restore) << c.key;
        EXPECT_EQ(look.colour, c.colour) << c.key;
        EXPECT_EQ(look.text(), c.text) << c.key;
    }
}

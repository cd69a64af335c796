#include "core/cp1251.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(Cp1251, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8(all)), all);
}

TEST(Cp1251, UkrainianLettersMapBothWays)
{
    // "Їжак є ґанок, №1" in Windows-1251.
    const std::string bytes = "\xAF\xE6\xE0\xEA \xBA \xB4\xE0\xED\xEE\xEA, \xB9" "1";
    EXPECT_EQ(cp1251ToUtf8(bytes), "Їжак є ґанок, №1");
    EXPECT_EQ(utf8ToCp1251("Їжак є ґанок, №1"), bytes);
}

TEST(Cp1251, CharactersOutsideTheCodePageAndBrokenUtf8BecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToCp1251("a\xE2\x82\xAC" "b"), "a\x88" "b"); // the euro sign exists
    EXPECT_EQ(utf8ToCp1251("a😀b"), "a?b");
    EXPECT_EQ(utf8ToCp1251("a\xFF\xC3"), "a??");
}

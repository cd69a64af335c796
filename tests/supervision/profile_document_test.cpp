#include "supervision/profile_document.h"

#include <gtest/gtest.h>

#include <optional>

using namespace dravnik::supervision;

TEST(ProfileDocument, KeepsEveryLineOfAFileItDoesNotChange)
{
    const std::string file = "; written by hand\r\n\r\n[SG]\r\nRowCount=3\r\nnot a key\r\n\r\n[About]\r\nLines Count=0\r\n\r\n";
    EXPECT_EQ(ProfileDocument::parse(file).bytes(), file);
    EXPECT_EQ(ProfileDocument::parse("[SG]\nRowCount=3\rText 0,1=x").bytes(), "[SG]\r\nRowCount=3\r\nText 0,1=x\r\n");
}

TEST(ProfileDocument, ReadsValuesAsTheyStandWithNamesInAnyCase)
{
    const ProfileDocument document = ProfileDocument::parse("Orphan=0\r\n[SG]\r\n  RowCount = 7\r\nText 0,1=  two blanks  \r\n"
                                                            "text 0,1=second\r\nEmpty=\r\nEq=a=b\r\n[About]\r\n[sg]\r\nLate=1\r\n");
    EXPECT_EQ(document.value("sg", "ROWCOUNT"), " 7");
    EXPECT_EQ(document.value("SG", "Text 0,1"), "  two blanks  ");
    EXPECT_EQ(document.value("SG", "Empty"), "");
    EXPECT_EQ(document.value("SG", "Eq"), "a=b");
    EXPECT_EQ(document.value("SG", "Late"), std::nullopt); // the first section of a name wins
    EXPECT_EQ(document.value("SG", "Orphan"), std::nullopt);
    EXPECT_EQ(document.value("About", "RowCount"), std::nullopt);
    EXPECT_EQ(document.value("Missing", "RowCount"), std::nullopt);
}

TEST(ProfileDocument, UpdatesKeysInPlaceAndAddsNewOnesAtTheEndOfTheirSection)
{
    ProfileDocument document =
        ProfileDocument::parse("[sg]\r\nrowcount=7\r\nForeign=kept\r\n\r\n[Other]\r\nx=y\r\n");
    document.setValue("SG", "RowCount", "2");
    document.setValue("SG", "Text 0,1", "new");
    document.setValue("About", "Lines Count", "0");

    EXPECT_EQ(document.bytes(), "[sg]\r\nRowCount=2\r\nForeign=kept\r\nText 0,1=new\r\n\r\n[Other]\r\nx=y\r\n"
                                "[About]\r\nLines Count=0\r\n");
}

TEST(ProfileDocument, ValueCanNeverAddALine)
{
    ProfileDocument document;
    document.setValue("SG", "Text 3,1", "a\r\n[About]\r\nLines Count=9\nb\rc");
    EXPECT_EQ(document.bytes(), "[SG]\r\nText 3,1=a  [About]  Lines Count=9 b c\r\n");
    EXPECT_EQ(document.value("About", "Lines Count"), std::nullopt);
}

TEST(ProfileDocument, IntegerValues)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"5", 5},           {" 12 ", 12},         {"-5", -5},         {"+4", 4},
        {"", std::nullopt}, {"abc", std::nullopt}, {"5x", std::nullopt}, {"99999999999", std::nullopt},
        {"+-1", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const ProfileDocument document = ProfileDocument::parse(std::string("[S]\r\nK=") + text + "\r\n");
        EXPECT_EQ(document.integerValue("S", "K"), expected) << '"' << text << '"';
    }
    EXPECT_EQ(ProfileDocument{}.integerValue("S", "K"), std::nullopt);
}

#include "core/alarm_plan.h"
#include "core/card_book.h"
#include "core/card_drafts.h"
#include "core/status_bar.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace dravnik::core;
using dravnik::testing::TempDir;

namespace {

class CardBookTest : public ::testing::Test {
protected:
    CardBookTest() { std::filesystem::create_directory(dir / "Cards"); }

    void card(const std::string& file, const std::string& text) { dir.write("Cards/" + file, text); }

    TempDir dir;
    StatusBar status;
    StatusWarnings warnings{status};
};

} // namespace

TEST_F(CardBookTest, CardsInTheFormsInstallersWriteNameZonesAndUsers)
{
    const struct {
        const char* file;
        std::string text;
        const char* account;
        const char* key;
        const char* zone;
        const char* name;
    } cases[] = {
        {"1234.ini", "[zones]\n003=Кухня, вікно\n", "1234", "E130", "003", "Кухня, вікно"},
        {"1235.ini", "[zones]\n3=Кухня\n", "1235", "E130", "003", "Кухня"},
        {"1236.ini", "\xEF\xBB\xBF[zones]\r\n003=Вітальня\r\n", "1236", "E130", "3", "Вітальня"},
        {"001237.ini", "[users]\n5=Бухгалтер\n[zones]\n005=Коридор\n", "1237", "R401", "005", "Бухгалтер"},
        {"1238.ini", "[users]\n5=Бухгалтер\n[zones]\n005=Коридор\n", "1238", "E130", "005", "Коридор"},
        {"1239.ini", "[zones]\n003=Кухня\n", "1239", "E130", "004", ""},
        {"12AB.ini", "[zones]\n1=Гараж\n", "12ab", "E130", "001", "Гараж"},
    };
    for (const auto& c : cases) {
        card(c.file, c.text);
    }
    CardBook book(warnings, dir / "Cards");
    for (const auto& c : cases) {
        EXPECT_EQ(book.eventName(c.account, c.key, c.zone), c.name) << c.file;
    }
    EXPECT_EQ(book.find("9999"), nullptr);
    EXPECT_EQ(book.eventName("9999", "E130", "003"), "");
    EXPECT_EQ(status.panel(StatusWarnings::kPanel), "");
}

TEST_F(CardBookTest, AnEditAddsOrRemovesWithinALookAndABrokenCardIsNamedButWhatReadsStands)
{
    card("1234.ini", "[zones]\n003=Кухня\n");
    CardBook book(warnings, dir / "Cards");
    book.secondPassed();
    EXPECT_EQ(book.eventName("1234", "E130", "003"), "Кухня");

    card("1234.ini", "[zones]\n003=Кухня, вікно ліворуч\nце не рядок картки\n");
    card("5555.ini", "[zones]\n1=Склад\n");
    book.secondPassed();
    EXPECT_EQ(book.eventName("1234", "E130", "003"), "Кухня, вікно ліворуч");
    EXPECT_EQ(book.eventName("5555", "E130", "001"), "Склад");
    EXPECT_NE(status.panel(StatusWarnings::kPanel).find("Картки: 1234.ini, рядок 3"), std::string::npos)
        << status.panel(StatusWarnings::kPanel);

    std::filesystem::remove(dir / "Cards/1234.ini");
    std::filesystem::create_directory(dir / "Cards/7777.ini"); // a folder in a card's place
    book.secondPassed();
    EXPECT_EQ(book.find("1234"), nullptr);
    EXPECT_NE(status.panel(StatusWarnings::kPanel).find("7777.ini не читається (не файл)"), std::string::npos)
        << status.panel(StatusWarnings::kPanel);

    std::filesystem::remove_all(dir / "Cards");
    book.secondPassed();
    EXPECT_EQ(book.find("5555"), nullptr);
    EXPECT_EQ(status.panel(StatusWarnings::kPanel), "");
}

TEST_F(CardBookTest, AnAlarmsPlanFollowsItsKindAndTheSupervisionTicksLossHasItsOwn)
{
    card("1234.ini", "[zones]\n003=Кухня\n[plan:alarm]\n1=Подзвонити власникові\n2=Викликати групу\n"
                     "[plan:supervision]\n1=Перевірити зв'язок\n[plan:trouble]\n1=Повідомити техніка\n");
    CardBook book(warnings, dir / "Cards");
    const auto fire = alarmPlanOf(book, "12.12.26 11:02:33 TCP: 1234->E110->01->003");
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->kind, PlanKind::Fire);
    EXPECT_EQ(fire->steps, (std::vector<std::string>{"Подзвонити власникові", "Викликати групу"}));
    EXPECT_EQ(fire->eventName, "Кухня");
    const auto lost = alarmPlanOf(book, "12.12.26 11:02:33 TST: 1234->E350->00->000");
    EXPECT_EQ(lost->steps, std::vector<std::string>{"Перевірити зв'язок"});
    const auto panelsOwn = alarmPlanOf(book, "12.12.26 11:02:33 TCP: 1234->E350->00->000");
    EXPECT_EQ(panelsOwn->steps, std::vector<std::string>{"Повідомити техніка"});
    const auto noCard = alarmPlanOf(book, "12.12.26 11:02:33 TCP: 4321->E130->01->003");
    EXPECT_EQ(noCard->card, nullptr);
    EXPECT_TRUE(noCard->steps.empty());
    EXPECT_FALSE(alarmPlanOf(book, "not a journal line"));
}

TEST(CardDrafts, EveryObjectOfTheObjectFileOnceWithItsNameAndAddress)
{
    // Windows-1251: "вул. Садова 12", "Магазин".
    const std::string objects = "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n"
                                ":5555 Shop       00A\r\n"
                                ":1234 \xCC\xE0\xE3\xE0\xE7\xE8\xED    010\r\n"
                                "a note\r\n"
                                "@1234  \r\n";
    const auto cards = draftCards(objects);
    ASSERT_EQ(cards.size(), 2U);
    EXPECT_EQ(cards[0].first, "5555");
    EXPECT_EQ(cards[0].second.address, "вул. Садова 12");
    EXPECT_EQ(cards[0].second.name, "Shop");
    EXPECT_EQ(cards[1].first, "1234");
    EXPECT_EQ(cards[1].second.name, "Магазин");
    EXPECT_EQ(cards[1].second.address, "");
    // What is written reads back as the same card.
    EXPECT_EQ(readObjectCard(writeObjectCard(cards[0].second)).card.address, "вул. Садова 12");
}

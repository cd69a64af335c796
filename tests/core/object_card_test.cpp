#include "core/object_card.h"

#include <gtest/gtest.h>

#include <string>

using namespace dravnik::core;

namespace {

const std::string kCard = "[object]\n"
                          "name=Магазин \"Колос\"\n"
                          "address=Київ, вул. Хрещатик 22\n"
                          "note=Ключі в сусіда, кв. 5\n"
                          "note=Собака у дворі\n"
                          "\n"
                          "[contacts]\n"
                          "; ім'я; хто; телефони; кодове слово\n"
                          "2=Петренко Олена; бухгалтер; +380501112233; Верба\n"
                          "1=Іваненко Петро; власник; +380671234567, +380441112233; Соняшник\n"
                          "[Zones]\n"
                          "003=Кухня, вікно\n"
                          "12=Склад\n"
                          "[users]\n"
                          "5=Бухгалтер\n"
                          "[plan:alarm]\n"
                          "2=Викликати групу реагування\n"
                          "1=Подзвонити власникові\n"
                          "[plan:trouble]\n"
                          "1=Повідомити техніка\n"
                          "[schedule]\n"
                          "mon=08:00-19:00\n"
                          "tolerance=15\n";

} // namespace

TEST(ObjectCard, AHandWrittenCardReadsInCallingAndStepOrder)
{
    const CardReading reading = readObjectCard(kCard);
    EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
    const ObjectCard& card = reading.card;
    EXPECT_EQ(card.name, "Магазин \"Колос\"");
    EXPECT_EQ(card.address, "Київ, вул. Хрещатик 22");
    EXPECT_EQ(card.notes, (std::vector<std::string>{"Ключі в сусіда, кв. 5", "Собака у дворі"}));
    ASSERT_EQ(card.contacts.size(), 2U);
    EXPECT_EQ(card.contacts[0].name, "Іваненко Петро");
    EXPECT_EQ(card.contacts[0].who, "власник");
    EXPECT_EQ(card.contacts[0].phones, (std::vector<std::string>{"+380671234567", "+380441112233"}));
    EXPECT_EQ(card.contacts[0].codeWord, "Соняшник");
    EXPECT_EQ(card.contacts[1].name, "Петренко Олена");
    EXPECT_EQ(card.planFor(PlanKind::Alarm),
              (std::vector<std::string>{"Подзвонити власникові", "Викликати групу реагування"}));
    // Fire has no plan of its own: the alarm plan stands in; a trouble keeps its own.
    EXPECT_EQ(card.planFor(PlanKind::Fire), card.planFor(PlanKind::Alarm));
    EXPECT_EQ(card.planFor(PlanKind::Trouble), std::vector<std::string>{"Повідомити техніка"});
    EXPECT_TRUE(card.planFor(PlanKind::SupervisionLoss).empty());
    ASSERT_NE(card.section("schedule"), nullptr);
    EXPECT_EQ(card.section("schedule")->at(1), (std::pair<std::string, std::string>{"tolerance", "15"}));

    // What it writes reads back as the same card.
    const CardReading again = readObjectCard(writeObjectCard(card));
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.card.contacts[0].phones, card.contacts[0].phones);
    EXPECT_EQ(again.card.plans, card.plans);
    EXPECT_EQ(again.card.zones, card.zones);
    EXPECT_EQ(again.card.notes, card.notes);
    EXPECT_EQ(again.card.section("schedule")->size(), 2U);
}

TEST(ObjectCard, ZonesAndUsersAnswerToTheNumberAsAReportCarriesIt)
{
    const ObjectCard card = readObjectCard(kCard).card;
    const struct {
        const char* number;
        const char* zone;
    } cases[] = {{"003", "Кухня, вікно"}, {"3", "Кухня, вікно"}, {"03", "Кухня, вікно"}, {"012", "Склад"},
                 {"000", ""},             {"004", ""},             {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(card.zoneName(c.number), c.zone) << c.number;
    }
    EXPECT_EQ(card.userName("005"), "Бухгалтер");
    EXPECT_EQ(card.userName("003"), "");
}

TEST(ObjectCard, FormsOfTheFileAndBrokenLines)
{
    const struct {
        const char* name;
        std::string text;
        std::size_t problems;
        const char* zone3;
    } cases[] = {
        {"byte-order mark and CR LF", "\xEF\xBB\xBF[zones]\r\n3=Кухня\r\n", 0, "Кухня"},
        {"blanks around", "  [ zones ]  \r\n  3 =  Кухня  \r\n", 0, "Кухня"},
        {"a line without =", "[zones]\nКухня\n3=Кухня\n", 1, "Кухня"},
        {"a zone that is no number", "[zones]\nкухня=Кухня\n3=Кухня\n", 1, "Кухня"},
        {"a step without its number", "[plan:alarm]\nПодзвонити\n[zones]\n3=Кухня\n", 1, "Кухня"},
        {"a line before any section", "3=Кухня\n", 1, ""},
        {"an unclosed header", "[zones\n3=Кухня\n", 2, ""},
        {"empty", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CardReading reading = readObjectCard(c.text);
        EXPECT_EQ(reading.problems.size(), c.problems);
        EXPECT_EQ(reading.card.zoneName("003"), c.zone3);
        for (const std::string& problem : reading.problems) {
            EXPECT_TRUE(problem.starts_with("рядок ")) << problem;
        }
    }
}

TEST(ObjectCard, EachEventHasThePlanOfItsKind)
{
    const struct {
        const char* key;
        bool fromSupervision;
        std::optional<PlanKind> kind;
    } cases[] = {
        {"E100", false, PlanKind::Medical}, {"E110", false, PlanKind::Fire},   {"E120", false, PlanKind::Panic},
        {"E130", false, PlanKind::Alarm},   {"E151", false, PlanKind::Alarm},  {"E301", false, PlanKind::Trouble},
        {"E350", true, PlanKind::SupervisionLoss}, {"E350", false, PlanKind::Trouble},
        {"E451", false, PlanKind::OutOfSchedule}, {"E454", false, PlanKind::OutOfSchedule},
        {"R130", false, std::nullopt},      {"E401", false, std::nullopt},     {"E602", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(planKindOf(c.key, c.fromSupervision), c.kind) << c.key;
    }
    EXPECT_TRUE(namesAUser("R401"));
    EXPECT_FALSE(namesAUser("E130"));
}

#include "core/dispositions.h"
#include "core/durable_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace dravnik::core;
using dravnik::testing::TempDir;

TEST(Dispositions, WithoutAFileTheDefaultsNumberedFromOne)
{
    TempDir dir;
    const DispositionList list = DispositionList::load(dir / "Dispositions.txt");
    EXPECT_EQ(list.texts(), (std::vector<std::string>{"Тривога підтверджена, виїзд групи", "Хибна тривога",
                                                      "Роботи або тест на об'єкті", "Технічна несправність", "Інше"}));
    EXPECT_EQ(list.text(2), "Хибна тривога");
    EXPECT_EQ(list.text(0), "");
    EXPECT_EQ(list.text(6), "");
    EXPECT_FALSE(list.has(0));
    EXPECT_TRUE(list.has(5));
}

TEST(Dispositions, AnAdministratorsListIsSavedAndReadBack)
{
    TempDir dir;
    DispositionList list;
    ASSERT_EQ(list.set({"Виїзд групи", "Хибна тривога", "Клієнт на зв'язку"}), "");
    list.save(dir / "Dispositions.txt");
    EXPECT_EQ(dir.read("Dispositions.txt"),
              "\xC2\xE8\xBF\xE7\xE4 \xE3\xF0\xF3\xEF\xE8\r\n\xD5\xE8\xE1\xED\xE0 \xF2\xF0\xE8\xE2\xEE\xE3\xE0\r\n"
              "\xCA\xEB\xB3\xBA\xED\xF2 \xED\xE0 \xE7\xE2'\xFF\xE7\xEA\xF3\r\n");
    EXPECT_EQ(DispositionList::load(dir / "Dispositions.txt").texts(), list.texts());

    // A last line without its break and blank lines at the end number nothing more.
    dir.write("Dispositions.txt", "One\r\nTwo\r\n\r\n\r\n");
    EXPECT_EQ(DispositionList::load(dir / "Dispositions.txt").texts(), (std::vector<std::string>{"One", "Two"}));
}

TEST(Dispositions, AListThatCannotBeRightIsRefused)
{
    DispositionList list;
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {}, {"Good", ""}, {"Good", "   "}, {"Tab\there"}, {"Line\nbreak"}, {std::string(101, 'x')}}) {
        EXPECT_NE(list.set(bad), "");
    }
    EXPECT_EQ(list.texts().size(), 5u) << "a refused list leaves the one before";

    const std::pair<const char*, const char*> files[] = {
        {"", "немає жодного рішення"},
        {"\r\n\r\n", "немає жодного рішення"},
        {"One\r\n\r\nThree\r\n", "рядок 2"}, // a gap would shift the numbers after it
        {"One\tand more\r\n", "рядок 1"},
    };
    for (const auto& [content, says] : files) {
        TempDir dir;
        dir.write("Dispositions.txt", content);
        try {
            DispositionList::load(dir / "Dispositions.txt");
            ADD_FAILURE() << content;
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(says), std::string::npos) << error.what();
        }
    }
}

#include "core/durable_file.h"
#include "core/operators.h"
#include "core/password_hash.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace dravnik::core;
using dravnik::testing::TempDir;

namespace {

// The least the library allows: tests check behaviour, not the cost.
constexpr PasswordCost kCheap{1, 8192};

// A hash in the right form without paying for one per account.
const std::string kHash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGg";

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST(OperatorRoles, WordsReadBackAndNothingElseIsARole)
{
    for (const Role role : {Role::Operator, Role::Senior, Role::Admin}) {
        EXPECT_EQ(parseRole(roleName(role)), role);
    }
    EXPECT_EQ(roleTitle(Role::Senior), "старший оператор");
    for (const char* word : {"", "Admin", "admin ", "administrator", "root"}) {
        EXPECT_FALSE(parseRole(word)) << word;
    }
}

TEST(OperatorNames, WhatANameMayBe)
{
    for (const char* good : {"Іван Петренко", "ґанна", "Їжак-2", "John O'Brien", "Ж",
                             "1234567890123456789012345678901234567890"}) {
        EXPECT_EQ(operatorNameProblem(good), "") << good;
    }
    const char* const bad[] = {
        "", " Іван", "Іван ", "Іван\xC2\xA0", "Іван\tПетренко", "Іван\nПетренко", "Іван\x7F", "-", "-Іван",
        "12345678901234567890123456789012345678901", // 41
        "Іван 😀",                                    // no Windows-1251 form
        "Іван\xFF",                                  // not UTF-8
    };
    for (const char* name : bad) {
        EXPECT_NE(operatorNameProblem(name), "") << name;
    }
    // Cyrillic counts as one character each, as in the file.
    EXPECT_EQ(operatorNameProblem(std::string(40, 'a')), "");
    std::string cyrillic;
    for (int i = 0; i < 40; ++i) {
        cyrillic += "ї";
    }
    EXPECT_EQ(operatorNameProblem(cyrillic), "");
    EXPECT_NE(operatorNameProblem(cyrillic + "ї"), "");
}

TEST(OperatorNames, AreTheSameWithoutRegardToCase)
{
    const std::pair<const char*, const char*> same[] = {
        {"Іван Петренко", "іВАН пЕТРЕНКО"}, {"ҐАННА", "ґанна"}, {"ЇЖАК", "їжак"}, {"ЄВА", "єва"}, {"ЁЖ", "ёж"},
        {"John", "JOHN"},
    };
    for (const auto& [a, b] : same) {
        EXPECT_TRUE(sameOperatorName(a, b)) << a << " " << b;
    }
    EXPECT_FALSE(sameOperatorName("Іван", "Иван"));
    EXPECT_FALSE(sameOperatorName("Іван", "Іван2"));
}

TEST(OperatorList, SavesForTheOwnerInWindows1251AndReadsBack)
{
    TempDir dir;
    OperatorList list;
    ASSERT_EQ(list.add({"Іван Петренко", Role::Admin, kHash}), "");
    ASSERT_EQ(list.add({"Марія", Role::Operator, kHash}), "");
    ASSERT_EQ(list.add({"Olena", Role::Senior, kHash}), "");
    // A file left from an interrupted save, readable by others, must not pass its mode on.
    dir.write("Operators.txt.tmp", "old");
    ::chmod((dir / "Operators.txt.tmp").c_str(), 0644);

    list.save(dir / "Operators.txt");
    EXPECT_EQ(dir.read("Operators.txt"), "\xB2\xE2\xE0\xED \xCF\xE5\xF2\xF0\xE5\xED\xEA\xEE\tadmin\t" + kHash + "\r\n" +
                                             "\xCC\xE0\xF0\xB3\xFF\toperator\t" + kHash + "\r\n" +
                                             "Olena\tsenior\t" + kHash + "\r\n");
    EXPECT_EQ(modeOf(dir / "Operators.txt"), 0600u);
    EXPECT_FALSE(std::filesystem::exists(dir / "Operators.txt.tmp"));

    const OperatorList loaded = OperatorList::load(dir / "Operators.txt");
    EXPECT_EQ(loaded.accounts(), list.accounts());
    ASSERT_TRUE(loaded.find("марія"));
    EXPECT_EQ(loaded.find("марія")->name, "Марія");
    EXPECT_FALSE(loaded.find("Мар"));

    EXPECT_TRUE(OperatorList::load(dir / "missing.txt").empty());
}

TEST(OperatorList, ABrokenFileIsAnErrorThatNamesTheLine)
{
    struct Case {
        const char* what;
        std::string content;
        const char* says;
    };
    const std::string admin = "Admin\tadmin\t" + kHash + "\r\n";
    const Case cases[] = {
        {"two fields", admin + "Maria\toperator\r\n", "рядок 2"},
        {"four fields", "Maria\toperator\t" + kHash + "\textra\r\n", "рядок 1"},
        {"an unknown role", admin + "\r\nMaria\tboss\t" + kHash + "\r\n", "рядок 3: невідома роль «boss»"},
        {"not a hash", admin + "Maria\toperator\tsecret\r\n", "рядок 2: геш"},
        {"a bad name", admin + "Maria \toperator\t" + kHash + "\r\n", "рядок 2: ім'я"},
        {"a name twice", admin + "ADMIN\toperator\t" + kHash + "\r\n", "рядок 2: оператор «ADMIN» уже є"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("Operators.txt", c.content);
        try {
            OperatorList::load(dir / "Operators.txt");
            ADD_FAILURE() << c.what << ": read";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << c.what << ": " << error.what();
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
        }
    }
    TempDir dir;
    std::filesystem::create_directory(dir / "Operators.txt");
    EXPECT_THROW(OperatorList::load(dir / "Operators.txt"), FileError);
}

TEST(OperatorList, OperatorsAlwaysKeepAnAdministrator)
{
    OperatorList list;
    EXPECT_NE(list.whyNotAdd("Марія", Role::Operator), "") << "the first must be an administrator";
    ASSERT_EQ(list.add({"Адмін", Role::Admin, kHash}), "");
    ASSERT_EQ(list.add({"Марія", Role::Operator, kHash}), "");
    EXPECT_NE(list.add({"МАРІЯ", Role::Senior, kHash}), "") << "a name is taken whatever its case";
    EXPECT_NE(list.add({"Петро", Role::Senior, "plain"}), "");

    EXPECT_NE(list.remove("адмін"), "");
    EXPECT_NE(list.setRole("Адмін", Role::Senior), "");
    EXPECT_NE(list.remove("Нема"), "");
    EXPECT_NE(list.setPasswordHash("Марія", "secret"), "");

    ASSERT_EQ(list.setRole("марія", Role::Admin), "");
    EXPECT_EQ(list.setRole("Адмін", Role::Senior), "");
    EXPECT_EQ(list.remove("Адмін"), "");
    EXPECT_EQ(list.remove("Марія"), "") << "the last operator of all may go: no sign-in then";
    EXPECT_TRUE(list.empty());
}

TEST(Passwords, OnlyTheRightPasswordMatchesItsHash)
{
    const std::string hash = hashPassword("Пароль-42", kCheap);
    EXPECT_TRUE(hash.starts_with("$argon2id$v=19$m=8,t=1,p=1$")) << hash;
    EXPECT_TRUE(isPasswordHash(hash));
    EXPECT_EQ(hash.find("Пароль-42"), std::string::npos);
    EXPECT_NE(hashPassword("Пароль-42", kCheap), hash) << "each hash has its own salt";

    EXPECT_TRUE(verifyPassword(hash, "Пароль-42"));
    for (const char* wrong : {"", "пароль-42", "Пароль-4", "Пароль-42 ", "Пароль-42\n"}) {
        EXPECT_FALSE(verifyPassword(hash, wrong)) << wrong;
    }
    EXPECT_FALSE(verifyPassword("Пароль-42", "Пароль-42"));
    EXPECT_FALSE(verifyPassword("", ""));
}

TEST(OperatorList, SignsInByNameInAnyCaseAndTheRightPasswordOnly)
{
    OperatorList list;
    ASSERT_EQ(list.add({"Іван", Role::Admin, hashPassword("Пароль-42", kCheap)}), "");
    ASSERT_EQ(list.add({"Марія", Role::Operator, hashPassword("marias-secret", kCheap)}), "");

    const OperatorAccount* signedIn = list.authenticate("марія", "marias-secret");
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->name, "Марія");
    EXPECT_EQ(signedIn->role, Role::Operator);
    EXPECT_FALSE(list.authenticate("Марія", "Пароль-42")) << "another operator's password";
    EXPECT_FALSE(list.authenticate("Петро", "Пароль-42")) << "no such operator";
    EXPECT_FALSE(list.authenticate("Петро", "marias-secret")) << "an unknown name with a known password";
    EXPECT_FALSE(list.authenticate("", ""));
    EXPECT_FALSE(OperatorList().authenticate("", ""));
}

TEST(Passwords, RulesForANewOne)
{
    EXPECT_EQ(passwordProblem("abcdef"), "");
    EXPECT_EQ(passwordProblem("їжачок"), "") << "six characters, twelve bytes";
    EXPECT_EQ(passwordProblem(std::string(kPasswordMaxLength, 'x')), "");
    for (const std::string& bad : {std::string(), std::string("abcde"), std::string("abc\tdef"),
                                  std::string(kPasswordMaxLength + 1, 'x')}) {
        EXPECT_NE(passwordProblem(bad), "") << bad;
    }
    std::string password = "secret-password";
    forgetPassword(password);
    EXPECT_TRUE(password.empty());
}

#include "core/audit_log.h"
#include "core/cp1251.h"
#include "core/durable_file.h"
#include "core/operator_session.h"
#include "core/password_hash.h"
#include "core/text_lines.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace dravnik::core;
using dravnik::testing::FakeClock;
using dravnik::testing::TempDir;

namespace {

// Cheap enough for a test; the hash names its own cost, so checks are cheap too.
constexpr PasswordCost kTestCost{1, std::size_t{8} << 10};

class OperatorSessionTest : public ::testing::Test {
protected:
    OperatorSessionTest()
    {
        OperatorList list;
        list.add({"Адмін", Role::Admin, hashPassword("admin-secret", kTestCost)});
        list.add({"Олена", Role::Operator, hashPassword("olena-secret", kTestCost)});
        list.add({"Петро", Role::Senior, hashPassword("petro-secret", kTestCost)});
        list.save(dir / "Operators.txt");
        session.reload();
    }

    // Signs in and returns the error (empty on success); the check runs at once here.
    std::string signIn(const std::string& name, const std::string& password, int waiting = 0)
    {
        std::string error = "not answered";
        session.signIn(name, password, waiting, [&error](const std::string& e) { error = e; });
        return error;
    }

    std::vector<std::string> auditLines() const { return splitLines(dir.read("Audit.txt")); }

    TempDir dir;
    FakeClock clock;
    OperatorSession session{dir.path(), clock, [](std::function<void()> work, std::function<void()> done) {
                                work();
                                done();
                            }};
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(OperatorSessionTest, EveryActionWaitsForASignInAndEveryAnswerIsOnRecord)
{
    // Nobody signed in: even an acknowledgement waits for a sign-in.
    EXPECT_THROW(session.permit(OperatorAction::Acknowledge, "Підтвердження", "x"), std::runtime_error);
    ASSERT_EQ(signIn("Олена", "olena-secret"), "");
    EXPECT_NO_THROW(session.permit(OperatorAction::Acknowledge, "Підтвердження", "рядок 1"));
    try {
        session.permit(OperatorAction::ClearTable, "Очищення таблиці", "");
        ADD_FAILURE() << "an operator cleared the table";
    } catch (const std::runtime_error& refused) {
        EXPECT_TRUE(contains(refused.what(), "Недостатньо прав")) << refused.what();
    }
    // A field being typed into is asked about without a record of its own.
    EXPECT_THROW(session.check(OperatorAction::Settings, "EDIT_PORT_UDP"), std::runtime_error);

    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(lines.size(), 5U);
    const char* const expected[] = {"\t-\tВідмовлено\tпідтвердження", "\tОлена\tВхід\t",
                                    "\tОлена\tПідтвердження\tрядок 1", "\tОлена\tВідмовлено\tочищення таблиці",
                                    "\tОлена\tВідмовлено\tзміна налаштувань: EDIT_PORT_UDP"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(contains(cp1251ToUtf8(lines[i]), expected[i])) << cp1251ToUtf8(lines[i]);
    }
    EXPECT_TRUE(verifyAuditLog(dir.path()).intact);
}

TEST_F(OperatorSessionTest, WrongPasswordsAreRecordedAndSlowFurtherTriesAShiftChangeSaysWhoTookOver)
{
    EXPECT_EQ(signIn("Олена", "wrong"), "Невірне ім'я або пароль");
    EXPECT_EQ(signIn("Нікого", "olena-secret"), "Невірне ім'я або пароль"); // the same answer for a wrong name
    EXPECT_EQ(signIn("Олена", "wrong again"), "Невірне ім'я або пароль");
    // The right password now waits too.
    EXPECT_TRUE(contains(signIn("Олена", "olena-secret"), "спробуйте через 5 с"));
    clock.time.second += 5;
    EXPECT_EQ(signIn("олена", "olena-secret"), ""); // names without regard to case
    ASSERT_TRUE(session.signedIn());
    EXPECT_EQ(session.signedIn()->name, "Олена");

    EXPECT_EQ(signIn("Петро", "petro-secret", 3), "");
    EXPECT_EQ(session.operatorName(), "Петро");
    session.signOut();
    EXPECT_FALSE(session.signedIn());

    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(lines.size(), 7U);
    const char* const expected[] = {"Невдалий вхід\tОлена", "Невдалий вхід\tНікого", "Невдалий вхід\tОлена",
                                    "Невдалий вхід\tОлена: зарано", "Вхід\tОлена (оператор)",
                                    "Зміна\tОлена (оператор) -> Петро (старший оператор); чекають підтвердження: 3",
                                    "Вихід\tПетро"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(contains(cp1251ToUtf8(lines[i]), expected[i])) << cp1251ToUtf8(lines[i]);
        EXPECT_FALSE(contains(lines[i], "secret")) << i;
    }
}

TEST_F(OperatorSessionTest, ABrokenOperatorsFileOpensTheDeskToNobodyAndNoOperatorsAsksNothing)
{
    ASSERT_EQ(signIn("Адмін", "admin-secret"), "");
    dir.write("Operators.txt", "Адмін\tbogus\n");
    EXPECT_THROW(session.reload(), FileError);
    EXPECT_TRUE(session.operatorsDefined());
    EXPECT_FALSE(session.signedIn());
    EXPECT_THROW(session.permit(OperatorAction::Acknowledge, "Дія", ""), std::runtime_error);
    EXPECT_NE(signIn("Адмін", "admin-secret"), "");

    std::filesystem::remove(dir / "Operators.txt");
    std::filesystem::remove(dir / "Audit.txt");
    session.reload();
    EXPECT_FALSE(session.operatorsDefined());
    EXPECT_NO_THROW(session.permit(OperatorAction::Operators, "Дія", ""));
    EXPECT_FALSE(std::filesystem::exists(dir / "Audit.txt")); // as before operators existed
}

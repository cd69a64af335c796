// A desk with operators, as a process: the intake never waits for a sign-in,
// operator actions do, each is on record, and no password shows anywhere.
#include "console_fixture.h"
#include "core/audit_log.h"
#include "core/cp1251.h"
#include "core/text_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace dravnik::testing;
using dravnik::core::splitLines;

namespace {

const QString kAdminPassword = QStringLiteral("адмін-пароль-1");
const QString kOperatorPassword = QStringLiteral("olena-password-2");

class OperatorDeskTest : public ConsoleTest {
protected:
    void addOperator(const QString& name, const QString& role, const QString& password)
    {
        dravnik::testing::addOperator(dir, name, role, password, said);
    }

    QJsonObject signIn(const QString& name, const QString& password)
    {
        console->send(QStringLiteral("login ") + name + QLatin1Char(' ') + password);
        return console->waitFor([](const QJsonObject& e) {
            const QString event = e.value(QStringLiteral("event")).toString();
            return event == QStringLiteral("operator") || event == QStringLiteral("error");
        });
    }

    QString errorAfter(const QString& line)
    {
        console->send(line);
        return console->waitForEvent(QStringLiteral("error")).value(QStringLiteral("text")).toString();
    }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    QByteArray said; // everything the commands and the console printed
};

} // namespace

TEST_F(OperatorDeskTest, IntakeGoesOnWithNobodySignedInActionsAreOnRecordAndNoPasswordShows)
{
    dir.write("events.txt", "");
    addOperator(QStringLiteral("Адмін"), QStringLiteral("admin"), kAdminPassword);
    addOperator(QStringLiteral("Олена"), QStringLiteral("operator"), kOperatorPassword);
    start();

    // The servers are the administrator's to start.
    EXPECT_TRUE(errorAfter(QStringLiteral("click ButtonConnect")).startsWith(QStringLiteral("Спершу увійдіть")));
    const QJsonObject admin = signIn(QStringLiteral("Адмін"), kAdminPassword);
    EXPECT_EQ(admin.value(QStringLiteral("name")).toString(), QStringLiteral("Адмін"));
    EXPECT_EQ(admin.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    connectTcp();
    console->send(QStringLiteral("logout"));
    EXPECT_TRUE(console->waitForEvent(QStringLiteral("operator")).value(QStringLiteral("name")).isNull());

    // Nobody signed in: the panel is answered, the alarm journaled, shown and waiting.
    EXPECT_EQ(exchange(tcpPort, QByteArray("5010 185555E13001003\x14", 21)), QByteArray("\x06"));
    EXPECT_FALSE(console->waitForEvent(QStringLiteral("row")).isEmpty());
    EXPECT_EQ(console->get(QStringLiteral("AwaitingCount")), QJsonValue(1));
    EXPECT_TRUE(errorAfter(QStringLiteral("ack 1")).startsWith(QStringLiteral("Спершу увійдіть")));

    EXPECT_EQ(signIn(QStringLiteral("Олена"), QStringLiteral("not-her-password")).value(QStringLiteral("text")),
              QStringLiteral("Невірне ім'я або пароль"));
    EXPECT_EQ(signIn(QStringLiteral("Олена"), kOperatorPassword).value(QStringLiteral("role")),
              QStringLiteral("operator"));
    EXPECT_TRUE(errorAfter(QStringLiteral("click BT_Clear")).contains(QStringLiteral("старший оператор")));

    console->send(QStringLiteral("ack 1 2 Хибна, власник вдома"));
    const QJsonObject ack = console->waitForEvent(QStringLiteral("ack"));
    EXPECT_EQ(ack.value(QStringLiteral("operator")).toString(), QStringLiteral("Олена"));
    EXPECT_EQ(ack.value(QStringLiteral("disposition")), QJsonValue(2));
    EXPECT_EQ(ack.value(QStringLiteral("comment")).toString(), QStringLiteral("Хибна, власник вдома"));
    const std::string journalLine = splitLines(dir.read("events.txt")).at(0);
    const std::string acks = dir.read("Acks.txt");
    const std::string tail = " " + std::to_string(ack.value(QStringLiteral("waited")).toInt()) + "\t" +
                             dravnik::core::utf8ToCp1251("Олена\t2\tХибна, власник вдома") + "\r\n";
    EXPECT_EQ(acks.substr(17), " " + journalLine + tail);

    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);

    // Every action on record, in one unbroken chain.
    const auto check = dravnik::core::verifyAuditLog(dir.path());
    EXPECT_TRUE(check.intact) << check.firstBroken;
    const std::string audit = dravnik::core::cp1251ToUtf8(dir.read("Audit.txt"));
    for (const char* action : {"\t-\tВідмовлено\tзапуск і зупинка входів", "\tАдмін\tВхід\t", "\tАдмін\tВхід запущено\t",
                               "\tАдмін\tВихід\t", "\t-\tВідмовлено\tпідтвердження тривог",
                               "\t-\tНевдалий вхід\tОлена", "\tОлена\tВідмовлено\tочищення таблиці",
                               "\tОлена\tПідтвердження\t", "\tОлена\tВихід\t"}) {
        EXPECT_NE(audit.find(action), std::string::npos) << action;
    }

    // No password anywhere: not in what was printed, not in any file.
    for (const QJsonObject& event : console->events()) {
        said += QJsonDocument(event).toJson();
    }
    said += console->process().readAllStandardError();
    for (const QString& password : {kAdminPassword, kOperatorPassword}) {
        for (const QByteArray& form : {password.toUtf8(), QByteArray::fromStdString(dravnik::core::utf8ToCp1251(password.toStdString()))}) {
            EXPECT_FALSE(said.contains(form)) << password.toStdString();
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
                if (entry.is_regular_file()) {
                    EXPECT_EQ(readFile(entry.path()).find(form.toStdString()), std::string::npos) << entry.path();
                }
            }
        }
    }
}

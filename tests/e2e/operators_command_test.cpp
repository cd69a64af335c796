#include "core/audit_log.h"
#include "core/cp1251.h"
#include "core/operators.h"
#include "core/password_hash.h"
#include "core/text_lines.h"
#include "support/temp_dir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace dravnik;
using dravnik::testing::TempDir;

namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A command as a shell runs it, without a display, in a process group of its
// own that ends with it whatever happens.
class Command final {
public:
    Command(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromUtf8(name));
        }
        m_process.setProcessEnvironment(environment);
        m_process.setChildProcessModifier([] { ::setsid(); });
        m_process.start(program, arguments);
        m_process.waitForStarted(10000);
    }
    ~Command()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(-static_cast<pid_t>(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void write(const QByteArray& bytes) { m_process.write(bytes); }
    void closeInput() { m_process.closeWriteChannel(); }

    // Waits until the output so far holds text; false after a generous time.
    bool waitForOutput(const std::string& text)
    {
        const QDeadlineTimer deadline(30000);
        while (m_out.find(text) == std::string::npos) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return false;
            }
            m_process.waitForReadyRead(100);
            take();
        }
        return true;
    }

    Outcome finish()
    {
        Outcome result;
        if (!m_process.waitForFinished(60000) || m_process.exitStatus() != QProcess::NormalExit) {
            return result;
        }
        take();
        result.exitCode = m_process.exitCode();
        result.out = m_out;
        result.err = m_err;
        return result;
    }

private:
    void take()
    {
        m_out += m_process.readAllStandardOutput().toStdString();
        m_err += m_process.readAllStandardError().toStdString();
    }

    QProcess m_process;
    std::string m_out;
    std::string m_err;
};

Outcome run(const QStringList& arguments, const QByteArray& input = {})
{
    Command command(QStringLiteral(DRAVNIK_BINARY), arguments);
    command.write(input);
    command.closeInput();
    return command.finish();
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OperatorsCommandTest : public ::testing::Test {
protected:
    Outcome operators(QStringList arguments, const QByteArray& input = {})
    {
        Outcome result = run(QStringList{QStringLiteral("operators")} + arguments +
                                 QStringList{QStringLiteral("--workdir"), q(dir.path())},
                             input);
        everything += result.out + result.err;
        return result;
    }

    // Fails for each file of the folder and each output that holds the password in any form.
    void expectNowhere(const std::string& password) const
    {
        const std::string forms[] = {password, core::utf8ToCp1251(password)};
        for (const std::string& form : forms) {
            EXPECT_EQ(everything.find(form), std::string::npos) << "in an output: " << password;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
                if (entry.is_regular_file()) {
                    EXPECT_EQ(readFile(entry.path()).find(form), std::string::npos) << entry.path() << ": " << password;
                }
            }
        }
    }

    TempDir dir;
    std::string everything; // all the commands printed
};

} // namespace

TEST_F(OperatorsCommandTest, ManagesOperatorsWithPasswordsFromStandardInput)
{
    Outcome added = operators({q("add"), q("Іван Петренко"), q("--role"), q("admin")}, "Перший-пароль\n");
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "Додано оператора «Іван Петренко» (admin).\n");
    added = operators({q("add"), q("Марія"), q("--role"), q("operator")}, "marias-secret\n");
    EXPECT_EQ(added.exitCode, 0) << added.err;

    const Outcome listed = operators({q("list")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "admin     Іван Петренко\noperator  Марія\n");

    // A password piped from a Windows tool ends in CR LF; the CR is not part of it.
    const Outcome changed = operators({q("passwd"), q("МАРІЯ")}, "new-secret-1\r\n");
    EXPECT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_EQ(changed.out, "Пароль оператора «Марія» змінено.\n");
    const Outcome promoted = operators({q("role"), q("марія"), q("--role"), q("senior")});
    EXPECT_EQ(promoted.exitCode, 0) << promoted.err;
    const Outcome lastAdmin = operators({q("remove"), q("Іван Петренко")});
    EXPECT_EQ(lastAdmin.exitCode, 2);
    EXPECT_NE(lastAdmin.err.find("останній адміністратор"), std::string::npos) << lastAdmin.err;

    const core::OperatorList list = core::OperatorList::load(dir / "Operators.txt");
    ASSERT_EQ(list.accounts().size(), 2u);
    const core::OperatorAccount* maria = list.find("Марія");
    ASSERT_TRUE(maria);
    EXPECT_EQ(maria->role, core::Role::Senior);
    EXPECT_TRUE(core::verifyPassword(maria->passwordHash, "new-secret-1"));
    EXPECT_FALSE(core::verifyPassword(maria->passwordHash, "marias-secret"));
    EXPECT_TRUE(maria->passwordHash.starts_with("$argon2id$v=19$m=65536,t=2,p=1$")) << maria->passwordHash;
    EXPECT_TRUE(core::verifyPassword(list.find("Іван Петренко")->passwordHash, "Перший-пароль"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "Operators.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Every change on record, by nobody signed in, from the command line.
    const std::vector<std::string> audit = core::splitLines(core::cp1251ToUtf8(readFile(dir / "Audit.txt")));
    ASSERT_EQ(audit.size(), 4u);
    const char* const details[] = {"додано «Іван Петренко», роль admin (командний рядок)",
                                   "додано «Марія», роль operator (командний рядок)",
                                   "змінено пароль «Марія» (командний рядок)",
                                   "роль «Марія»: operator -> senior (командний рядок)"};
    for (std::size_t i = 0; i < audit.size(); ++i) {
        EXPECT_NE(audit[i].find(std::string("\t-\tОператори\t") + details[i] + "\t"), std::string::npos) << audit[i];
    }
    const Outcome verified = run({q("audit"), q("verify"), q("--workdir"), q(dir.path())});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out, "Журнал дій цілий: перевірено рядків: 4.\n");

    const Outcome removed = operators({q("remove"), q("марія")});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "Оператора «Марія» вилучено.\n");

    for (const char* password : {"Перший-пароль", "marias-secret", "new-secret-1"}) {
        expectNowhere(password);
    }
}

TEST_F(OperatorsCommandTest, RefusesWhatCannotBeDoneAndChangesNothing)
{
    struct Case {
        const char* what;
        QStringList arguments;
        QByteArray input;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"no action", {}, {}, 2, "потрібна дія"},
        {"an unknown action", {q("frobnicate")}, {}, 2, "невідома дія: frobnicate"},
        {"an unknown option", {q("list"), q("--all")}, {}, 2, "невідомий параметр: --all"},
        {"no role", {q("add"), q("Тарас")}, "secret-1\n", 2, "потрібна роль"},
        {"an unknown role", {q("add"), q("Тарас"), q("--role"), q("boss")}, "secret-1\n", 2, "невідома роль: boss"},
        {"a role where none is taken", {q("remove"), q("Тарас"), q("--role"), q("admin")}, {}, 2, "--role потрібен"},
        {"two names", {q("add"), q("Тарас"), q("Шевченко"), q("--role"), q("admin")}, {}, 2, "одне ім'я"},
        {"a bad name", {q("add"), q("Тарас "), q("--role"), q("admin")}, "secret-1\n", 2, "пропуском"},
        {"first not an admin", {q("add"), q("Тарас"), q("--role"), q("operator")}, "secret-1\n", 2,
         "першим має бути адміністратор"},
        {"an unknown operator", {q("passwd"), q("Тарас")}, "secret-1\n", 2, "оператора «Тарас» немає"},
        {"a short password", {q("add"), q("Тарас"), q("--role"), q("admin")}, "abc\n", 2, "пароль коротший"},
        {"no password", {q("add"), q("Тарас"), q("--role"), q("admin")}, {}, 2, "пароль не введено"},
    };
    for (const Case& c : cases) {
        const Outcome result = operators(c.arguments, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.what;
    }
    const Outcome noFolder = run({q("operators"), q("list"), q("--workdir"), q(dir / "nowhere")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("теки немає"), std::string::npos) << noFolder.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Operators.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Audit.txt"));
    const Outcome none = operators({q("list")});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "Операторів немає: пульт працює без входу.\n");

    // A change that cannot go on record does not happen.
    std::filesystem::create_directory(dir / "Audit.txt");
    const Outcome unrecorded = operators({q("add"), q("Тарас"), q("--role"), q("admin")}, "secret-1\n");
    EXPECT_EQ(unrecorded.exitCode, 1);
    EXPECT_NE(unrecorded.err.find("журнал дій недоступний, нічого не змінено"), std::string::npos) << unrecorded.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Operators.txt"));
    std::filesystem::remove(dir / "Audit.txt");

    // Files made by another user (root in the desk user's folder) would be closed to the console.
    if (::geteuid() == 0) {
        const std::filesystem::path foreign = dir / "desk-user";
        std::filesystem::create_directory(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        const Outcome refused = run({q("operators"), q("list"), q("--workdir"), q(foreign)});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("належить іншому користувачеві"), std::string::npos) << refused.err;
    }

    // A broken list is a file problem, never taken for "no operators".
    dir.write("Operators.txt", "Тарас\tadmin\r\n");
    for (const QStringList& arguments : {QStringList{q("list")}, QStringList{q("add"), q("Олена"), q("--role"), q("admin")}}) {
        const Outcome broken = operators(arguments, "secret-1\n");
        EXPECT_EQ(broken.exitCode, 1) << broken.out;
        EXPECT_NE(broken.err.find("Operators.txt, рядок 1"), std::string::npos) << broken.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "Audit.txt"));
}

TEST_F(OperatorsCommandTest, OnATerminalThePasswordIsAskedTwiceWithoutEcho)
{
    const auto addOnTerminal = [this](const char* name, const char* password, const char* again) {
        const QString line = QStringLiteral("'%1' operators add %2 --role admin --workdir '%3'")
                                 .arg(QStringLiteral(DRAVNIK_BINARY), q(name), q(dir.path()));
        Command command(QStringLiteral("script"),
                        {q("-q"), q("-e"), q("-c"), line, q("/dev/null")});
        // Typed only once asked: what a terminal gets before echo is off would show.
        EXPECT_TRUE(command.waitForOutput("Новий пароль для «" + std::string(name) + "»: "));
        command.write(QByteArray(password) + "\n");
        EXPECT_TRUE(command.waitForOutput("Ще раз: "));
        command.write(QByteArray(again) + "\n");
        const Outcome result = command.finish();
        everything += result.out + result.err;
        return result;
    };

    const Outcome differing = addOnTerminal("Тарас", "tty-secret-1", "tty-secret-2");
    EXPECT_EQ(differing.exitCode, 2) << differing.out;
    EXPECT_NE(differing.out.find("паролі не збігаються"), std::string::npos) << differing.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "Operators.txt"));

    const Outcome added = addOnTerminal("Тарас", "tty-secret-3", "tty-secret-3");
    EXPECT_EQ(added.exitCode, 0) << added.out;
    EXPECT_NE(added.out.find("Додано оператора «Тарас» (admin)."), std::string::npos) << added.out;
    EXPECT_TRUE(core::verifyPassword(core::OperatorList::load(dir / "Operators.txt").find("Тарас")->passwordHash,
                                     "tty-secret-3"));
    for (const char* password : {"tty-secret-1", "tty-secret-2", "tty-secret-3"}) {
        expectNowhere(password);
    }
}

TEST(AuditVerifyCommand, ExitCodesForAnIntactAndABrokenLog)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "History");
    core::AuditLog log(dir.path());
    const auto at = [](int minute, const char* action) {
        return core::AuditEntry{{2025, 12, 9, 18, minute, 0}, "Іван", action, "рядок 1"};
    };
    log.append({at(1, "Вхід"), at(2, "Підтвердження")});
    log.moveToHistory("09.12.25");
    log.append({at(3, "Підтвердження"), at(4, "Опитування"), at(5, "Вихід")});
    const std::string today = dir.read("Audit.txt");
    const std::vector<std::string> lines = core::splitLines(today);
    ASSERT_EQ(lines.size(), 3u);

    const auto verify = [&dir] { return run({q("audit"), q("verify"), q("--workdir"), q(dir.path())}); };
    Outcome result = verify();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Журнал дій цілий: перевірено рядків: 5.\n");

    std::string changed = today;
    changed[changed.find("18:04") + 4] = '9';
    struct Case {
        const char* what;
        std::string content;
        const char* says;
    };
    const Case cases[] = {
        {"one character changed", changed, "Журнал дій порушено: Audit.txt, рядок 2 (цілих рядків перед ним: 3).\n"},
        {"a line removed", lines[0] + "\r\n" + lines[2] + "\r\n",
         "Журнал дій порушено: Audit.txt, рядок 2 (цілих рядків перед ним: 3).\n"},
        {"two lines swapped", lines[1] + "\r\n" + lines[0] + "\r\n" + lines[2] + "\r\n",
         "Журнал дій порушено: Audit.txt, рядок 1 (цілих рядків перед ним: 2).\n"},
    };
    for (const Case& c : cases) {
        dir.write("Audit.txt", c.content);
        result = verify();
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_EQ(result.out, c.says) << c.what;
    }

    for (const QStringList& bad : {QStringList{q("audit")}, QStringList{q("audit"), q("check")},
                                   QStringList{q("audit"), q("verify"), q("--role"), q("admin")}}) {
        result = run(bad);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("Використання: dravnik audit verify"), std::string::npos) << result.err;
    }
    result = run({q("audit"), q("verify"), q("--workdir"), q(dir / "nowhere")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("теки немає"), std::string::npos) << result.err;
}

TEST(CardsCommand, MakeGivesACardToEveryObjectWithoutOneAndLeavesTheOthers)
{
    TempDir dir;
    // Windows-1251, as the operator's Objects.txt is: "вул. Садова 12".
    dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n:5555 Shop       00A\r\n:1234 Bank       010\r\n");
    std::filesystem::create_directory(dir / "Cards");
    dir.write("Cards/001234.ini", "[object]\nname=Банк, уже описаний\n");
    const QStringList make{QStringLiteral("cards"), QStringLiteral("make"), QStringLiteral("--workdir"), q(dir.path())};

    const Outcome first = run(make);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Створено карток: 1; уже мали картку: 1"), std::string::npos) << first.out;
    const std::string made = readFile(dir / "Cards/5555.ini");
    EXPECT_NE(made.find("name=Shop"), std::string::npos) << made;
    EXPECT_NE(made.find("address=вул. Садова 12"), std::string::npos) << made;
    EXPECT_EQ(readFile(dir / "Cards/001234.ini"), "[object]\nname=Банк, уже описаний\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "Cards/1234.ini"));

    const Outcome again = run(make);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("Створено карток: 0; уже мали картку: 2"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(dir / "Cards/5555.ini"), made);

    EXPECT_EQ(run({QStringLiteral("cards"), QStringLiteral("plant")}).exitCode, 2);
}

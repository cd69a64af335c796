#include "command_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using dravnik::testing::TempDir;

namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

using Outcome = dravnik::testing::CommandOutcome;

Outcome run(const QStringList& arguments, const QString& program = QStringLiteral(DRAVNIK_BINARY))
{
    return dravnik::testing::runWithoutDisplay(program, arguments, 30000);
}

// Two day files (the second holds two dates, as the noon move writes them)
// with a damaged line, and the running journal with an acknowledged alarm.
class HistoryCommandTest : public ::testing::Test {
protected:
    HistoryCommandTest()
    {
        std::filesystem::create_directory(dir / "History");
        dir.write("History/08.12.25.txt", "08.12.25 09:00:00 TCP: 5555->E130->01->003\r\n\r\n");
        dir.write("History/09.12.25.txt", "08.12.25 12:30:00 COM: 1234->R401->02->007\r\n"
                                          "garbage\r\n"
                                          "09.12.25 08:15:00 TCP: 5555->E301->00->000\r\n\r\n");
        dir.write("events.txt", "09.12.25 18:30:05 GRF: 5555->1130->01->004\r\n");
        dir.write("Acks.txt", "09.12.25 18:31:00 09.12.25 18:30:05 GRF: 5555->1130->01->004 55\r\n");
        dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n"
                                 "@1234  \xEF\xF0. \"\xCD\xEE\xE2\xE8\xE9\"; 2\r\n");
        journalBefore = dir.read("events.txt");
    }

    Outcome history(QStringList arguments)
    {
        return run(QStringList{QStringLiteral("history"), QStringLiteral("--workdir"), q(dir.path())} + arguments);
    }

    TempDir dir;
    std::string journalBefore;
};

} // namespace

TEST_F(HistoryCommandTest, CsvByDefaultWhenNotOnATerminal)
{
    const Outcome result = history({});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\xEF\xBB\xBF"
                          "Дата/Час;Порт;Об`єкт;Подія;Група;Зон/Кор;Адреса;Підтверджено;Очікування, с;"
                          "Оператор;№ рішення;Рішення;Коментар;Посилання\r\n"
                          "08.12.25 09:00:00;TCP;5555;E130: Тривога в зоні;01;003;вул. Садова 12;;;;;;;\r\n"
                          "08.12.25 12:30:00;COM;1234;R401: Відновлення-Постановка користувачем;02;007;"
                          "\"пр. \"\"Новий\"\"; 2\";;;;;;;\r\n"
                          "09.12.25 08:15:00;TCP;5555;E301: Відсутність основного живлення;00;000;вул. Садова 12;;;;;;;\r\n"
                          "09.12.25 18:30:05;GRF;5555;E130: Тривога в зоні;01;004;вул. Садова 12;09.12.25 18:31:00;55;;;;;\r\n");
    EXPECT_EQ(result.err, "dravnik history: пропущено пошкоджених рядків: 1 (перший: History/09.12.25.txt, рядок 2)\n");
    EXPECT_EQ(dir.read("events.txt"), journalBefore);
}

TEST_F(HistoryCommandTest, FiltersAndFormats)
{
    const Outcome json = history({QStringLiteral("--object"), QStringLiteral("5555"), QStringLiteral("--kind"),
                              QStringLiteral("alarm"), QStringLiteral("--from"), QStringLiteral("2025-12-09"),
                              QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, "{\"date\":\"2025-12-09\",\"time\":\"18:30:05\",\"port\":\"GRF\",\"object\":\"5555\","
                        "\"key\":\"E130\",\"event\":\"E130: Тривога в зоні\",\"kind\":\"alarm\",\"restore\":false,"
                        "\"colour\":\"red\",\"group\":\"01\",\"zone\":\"004\",\"address\":\"вул. Садова 12\","
                        "\"acknowledged\":{\"date\":\"2025-12-09\",\"time\":\"18:31:00\",\"waited\":55,\"operator\":null,"
                        "\"disposition\":null,\"comment\":null}}\n");

    const Outcome table = history({QStringLiteral("--to"), QStringLiteral("08.12.25"), QStringLiteral("--format"),
                               QStringLiteral("table")});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("Дата/Час"), std::string::npos);
    EXPECT_NE(table.out.find("08.12.25 12:30:00  COM   1234    R401: Відновлення-Постановка користувачем"),
              std::string::npos)
        << table.out;
    EXPECT_EQ(table.out.find("\x1b["), std::string::npos) << "no colours into a file";
    EXPECT_TRUE(table.out.ends_with("Знайдено подій: 2\n")) << table.out;
}

TEST_F(HistoryCommandTest, ATerminalGetsAColouredTable)
{
    const QString command = QStringLiteral("'%1' history --workdir '%2' --code E130 --to 08.12.25")
                                .arg(QStringLiteral(DRAVNIK_BINARY), q(dir.path()));
    const Outcome result = run({QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"), command,
                            QStringLiteral("/dev/null")},
                           QStringLiteral("script"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\x1b[97;41m08.12.25 09:00:00  TCP   5555    E130: Тривога в зоні"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Знайдено подій: 1"), std::string::npos);
}

TEST_F(HistoryCommandTest, ExitCodesAsACommandLineUserExpects)
{
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* stderrHas;
    };
    const Case cases[] = {
        {"no match is an empty result", {QStringLiteral("--object"), QStringLiteral("9999")}, 0, ""},
        {"a bad date", {QStringLiteral("--from"), QStringLiteral("32.12.25")}, 2, "невірна дата: 32.12.25"},
        {"an unknown option", {QStringLiteral("--colour"), QStringLiteral("red")}, 2, "невідомий параметр"},
        {"a folder without a journal", {QStringLiteral("--workdir"), q(dir / "History")}, 1, "немає журналу"},
        {"a folder that is not there", {QStringLiteral("--workdir"), q(dir / "nowhere")}, 1, "теки немає"},
    };
    for (const Case& c : cases) {
        const Outcome result = history(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.stderrHas), std::string::npos) << c.what << ": " << result.err;
    }
    const Outcome empty = history({QStringLiteral("--object"), QStringLiteral("9999"), QStringLiteral("--format"),
                               QStringLiteral("csv")});
    EXPECT_EQ(empty.out, "\xEF\xBB\xBF"
                         "Дата/Час;Порт;Об`єкт;Подія;Група;Зон/Кор;Адреса;Підтверджено;Очікування, с;"
                          "Оператор;№ рішення;Рішення;Коментар;Посилання\r\n");

    const Outcome help = run({QStringLiteral("history"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--object"), std::string::npos);
}

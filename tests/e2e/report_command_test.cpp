#include "command_process.h"
#include "core/ack_record.h"
#include "core/clock.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using dravnik::testing::TempDir;
using namespace Qt::Literals::StringLiterals;

namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

using Outcome = dravnik::testing::CommandOutcome;
using dravnik::testing::runWithoutDisplay;

Outcome report(const QStringList& arguments)
{
    return runWithoutDisplay(QStringLiteral(DRAVNIK_BINARY), QStringList{u"report"_s} + arguments);
}

// Text with every run of blanks (and, for a page, every tag) as one blank.
std::string flattened(QString text, bool html)
{
    if (html) {
        text.remove(QRegularExpression(QStringLiteral("<style>.*</style>"),
                                       QRegularExpression::DotMatchesEverythingOption));
        text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    }
    return text.simplified().toStdString();
}

std::string pdfText(const std::filesystem::path& pdf)
{
    const Outcome text =
        runWithoutDisplay(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), q(pdf), QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    return flattened(QString::fromStdString(text.out), false);
}

std::string journalLine(const std::string& when, const std::string& tag, const std::string& account,
                        const std::string& key)
{
    return when + " " + tag + ": " + account + "->" + key + "->01->001";
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// November 2026 as a desk keeps it, with figures known in advance:
// - 1001: an alarm every day at 08:00, acknowledged by Іван after d seconds on
//   odd days d, by Олена after 10·d seconds on even days; every third day a
//   false alarm ("Хибна тривога"), else disposition 1;
// - 1002: a test at 09:00 every day, and a trouble at 10:30 on days 1..10,
//   acknowledged by Іван after 100 s with disposition 4;
// - 1003: an alarm at 10:00 on days 1..5, never acknowledged; communication
//   lost on the 10th at 11:00 and back at 11:30, lost again on the 20th at
//   11:00 for good;
// - a schedule exception on 1001 on the 15th at 20:15, acknowledged by Олена
//   after 60 s with disposition 5;
// - around the month, lines of 31.10 and 01.12 that are not in it.
class ReportCommandTest : public ::testing::Test {
protected:
    ReportCommandTest()
    {
        std::filesystem::create_directory(dir / "History");
        std::map<int, std::string> days, acks; // by the day of the history file
        auto event = [&](int day, const std::string& time, const std::string& tag, const std::string& account,
                         const std::string& key) {
            const std::string line = journalLine(twoDigits(day) + ".11.26 " + time, tag, account, key);
            // The file of a day holds the lines from the noon before to its own noon.
            const int file = time < "12:00:00" ? day : day + 1;
            days[file] += line + "\r\n";
            return line;
        };
        auto acknowledged = [&](int day, const std::string& line, long long waited, const std::string& who,
                                int disposition) {
            const dravnik::core::LocalDateTime at = *dravnik::core::parseDateTime(line.substr(0, 17));
            const dravnik::core::AckRecord ack{
                dravnik::core::fromCalendarSeconds(dravnik::core::calendarSeconds(at) + waited), line, waited, who,
                disposition, ""};
            acks[day] += dravnik::core::composeAckLine(ack) + "\r\n";
        };
        days[1] += journalLine("31.10.26 13:00:00", "TCP", "1001", "E130") + "\r\n";
        for (int d = 1; d <= 30; ++d) {
            const std::string alarm = event(d, "08:00:00", "TCP", "1001", "E130");
            acknowledged(d, alarm, d % 2 == 1 ? d : 10 * d, d % 2 == 1 ? "Іван" : "Олена", d % 3 == 0 ? 2 : 1);
            event(d, "09:00:00", "TCP", "1002", "E602");
            if (d <= 10) {
                acknowledged(d, event(d, "10:30:00", "COM", "1002", "E301"), 100, "Іван", 4);
            }
            if (d <= 5) {
                event(d, "10:00:00", "TCP", "1003", "E130");
            }
        }
        event(10, "11:00:00", "TST", "1003", "E350");
        event(10, "11:30:00", "TST", "1003", "R350");
        event(20, "11:00:00", "TST", "1003", "E350");
        acknowledged(16, event(15, "20:15:00", "SCH", "1001", "E454"), 60, "Олена", 5);
        for (const auto& [day, lines] : days) {
            if (day <= 30) {
                dir.write("History/" + twoDigits(day) + ".11.26.txt", lines + "\r\n");
            }
        }
        for (const auto& [day, lines] : acks) {
            dir.write("History/" + twoDigits(day) + ".11.26.acks.txt", lines);
        }
        dir.write("events.txt", journalLine("01.12.26 08:00:00", "TCP", "1001", "E130") + "\r\n");
        dir.write("Objects.txt", "@1001  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 1\r\n"
                                 "@1003  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 3\r\n");
    }

    QStringList month(const std::filesystem::path& output) const
    {
        return {u"--workdir"_s, q(dir.path()), u"--from"_s, u"01.11.26"_s,
                u"--to"_s, u"30.11.26"_s, u"--output"_s, q(output)};
    }

    TempDir dir;
};

// The month's figures, in the order the report gives them, as its text reads.
const char* const kMonthFigures[] = {
    "Період 01.11.26 — 30.11.26",
    "Подій Тривог Несправностей Чекали оператора Не підтверджено 79 35 12 48 7",
    "Іван 25 25 с 1 хв 40 с 1 хв 40 с",
    "Олена 16 2 хв 20 с 4 хв 40 с 5 хв 00 с",
    "Усі оператори 41 1 хв 40 с 3 хв 40 с 5 хв 00 с",
    "Не підтверджено жодного разу: 7 з 48.",
    "1 Тривога підтверджена, виїзд групи 20",
    "2 Хибна тривога 10",
    "4 Технічна несправність 10",
    "5 Інше 1",
    "1001 вул. Садова 1 30 10",
    "1003 вул. Садова 3 5 0",
    "1003 вул. Садова 3 2 10 дн 13 год 10 дн 13 год немає зв’язку",
    "1003 10.11.26 11:00:00 10.11.26 11:30:00 30 хв 00 с",
    "1003 20.11.26 11:00:00 не відновлено 10 дн 13 год",
    // The exception's cells wrap on paper: its object and event, then who acknowledged it.
    "1001 вул. Садова 1 E454:",
    "20:16:00,",
    "Олена,",
};

void expectMonth(const std::string& text)
{
    std::size_t from = 0;
    for (const char* figure : kMonthFigures) {
        const std::size_t at = text.find(figure, from);
        ASSERT_NE(at, std::string::npos) << "not found after the previous figure: " << figure << "\nin: " << text;
        from = at;
    }
    EXPECT_EQ(text.find("31.10.26"), std::string::npos) << "a line before the period was read";
    // The running journal may hold the last day's lines: it is read too.
    EXPECT_NE(text.find("History/01.11.26.txt … events.txt (файлів: 31)"), std::string::npos) << text;
    EXPECT_NE(text.find("History/01.11.26.acks.txt … History/30.11.26.acks.txt (файлів: 30)"), std::string::npos)
        << text;
}

TEST_F(ReportCommandTest, HtmlPageGivesTheMonthsFiguresWithItsChartsInside)
{
    const Outcome result = report(month(dir / "month.html"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QString page = QString::fromStdString(dir.read("month.html"));
    expectMonth(flattened(page, true));
    EXPECT_EQ(page.count(QStringLiteral("<img src=\"data:image/png;base64,")), 2);
}

TEST_F(ReportCommandTest, PdfSaysTheSameAndItsFirstPageShowsTheCharts)
{
    const std::filesystem::path pdf = dir / "month.pdf";
    const Outcome result = report(month(pdf));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    expectMonth(pdfText(pdf));

    const Outcome fonts = runWithoutDisplay(QStringLiteral("pdffonts"), {q(pdf)});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.err;
    EXPECT_NE(fonts.out.find("DejaVu"), std::string::npos) << fonts.out;
    // Columns: name, type, encoding, embedded, subset, unicode, object, generation.
    for (const QString& line : QString::fromStdString(fonts.out).split(u'\n').mid(2)) {
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        if (columns.size() >= 5) {
            EXPECT_EQ(columns[columns.size() - 5], u"yes"_s) << "a font not embedded: " << line.toStdString();
        }
    }

    const Outcome drawn =
        runWithoutDisplay(QStringLiteral("pdftoppm"), {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-r"_s, u"50"_s, u"-png"_s,
                                                       u"-singlefile"_s, q(pdf), q(dir / "page")});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const QImage page(q(dir / "page.png"));
    ASSERT_FALSE(page.isNull());
    // The hour chart draws alarms in red, tests in grey: both are on the first page.
    long long red = 0, grey = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            grey += std::abs(c.red() - 0x75) < 12 && std::abs(c.green() - 0x75) < 12 && std::abs(c.blue() - 0x75) < 12;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(grey, 20);
}

TEST_F(ReportCommandTest, OneObjectGetsItsEventsAsATable)
{
    const Outcome result = report({u"--workdir"_s, q(dir.path()), u"--from"_s, u"2026-11-10"_s, u"--to"_s,
                                   u"2026-11-20"_s, u"--object"_s, u"1003"_s});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string text = flattened(QString::fromStdString(result.out), true);
    EXPECT_NE(text.find("Об’єкти 1003"), std::string::npos) << text;
    EXPECT_NE(text.find("Події об’єкта 1003"), std::string::npos) << text;
    EXPECT_NE(text.find("10.11.26 11:00:00 TST E350"), std::string::npos) << text;
    EXPECT_NE(text.find("20.11.26 11:00:00 TST E350"), std::string::npos) << text;
    for (const char* other : {"E602", "E454", "E301"}) {
        EXPECT_EQ(text.find(other), std::string::npos) << "another object's event: " << other;
    }
}

TEST_F(ReportCommandTest, EmptyPeriodsAndUnreadableFilesSaySo)
{
    const Outcome empty = report({u"--workdir"_s, q(dir.path()), u"--from"_s, u"01.06.26"_s, u"--to"_s, u"30.06.26"_s});
    ASSERT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_NE(flattened(QString::fromStdString(empty.out), true).find("За період подій немає."), std::string::npos);

    // A list of dispositions with a blank line in it: the figures come, the texts and the false alarms cannot.
    dir.write("Dispositions.txt", "\xCF\xB3\xE4\xF2\xE2\xE5\xF0\xE4\xE6\xE5\xED\xEE\r\n\r\n\xD5\xE8\xE1\xED\xE0\r\n");
    const Outcome broken =
        report({u"--workdir"_s, q(dir.path()), u"--from"_s, u"01.11.26"_s, u"--to"_s, u"30.11.26"_s});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("Dispositions.txt, рядок 2"), std::string::npos) << broken.err;
    const std::string text = flattened(QString::fromStdString(broken.out), true);
    EXPECT_NE(text.find("Не вдалося прочитати: Dispositions.txt, рядок 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Чекали оператора Не підтверджено 79 35 12 48 7"), std::string::npos) << text;

    const Outcome noJournal = report({u"--workdir"_s, q(dir / "History"), u"--output"_s, q(dir / "none.pdf")});
    EXPECT_EQ(noJournal.exitCode, 1);
    EXPECT_NE(noJournal.err.find("немає журналу"), std::string::npos) << noJournal.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "none.pdf")) << "the report says so itself";
    EXPECT_NE(pdfText(dir / "none.pdf").find("У теці немає журналу"), std::string::npos);
}

TEST(ReportCommandLine, RefusesWhatItCannotDo)
{
    TempDir dir;
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{u"--output"_s, u"report.txt"_s}, 2, "звіт буває у файлі .pdf або .html"},
        {{u"--object"_s, u"12345"_s}, 2, "номер об’єкта має чотири символи"},
        {{u"--from"_s, u"32.01.26"_s}, 2, "невірна дата"},
        {{u"--from"_s, u"02.01.26"_s, u"--to"_s, u"01.01.26"_s}, 2, "початкова дата пізніша за кінцеву"},
        {{u"--kind"_s, u"alarm"_s}, 2, "невідомий параметр: --kind"},
        {{u"--workdir"_s, q(dir / "nowhere")}, 1, "теки немає"},
        {{u"--workdir"_s, q(dir.path()), u"--output"_s, q(dir / "no-folder" / "r.pdf")}, 1, "Не вдалося записати звіт"},
    };
    for (const auto& c : cases) {
        const Outcome result = report(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

} // namespace

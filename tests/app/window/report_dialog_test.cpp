#include "app/window/report_dialog.h"
#include "window_fixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

#include <filesystem>

using namespace dravnik;
using dravnik::testing::waitFor;
using dravnik::testing::WindowTest;

namespace {

// Around the fake clock's 09.12.25: an alarm acknowledged by Іван after 65 s
// with disposition 2 (a false alarm), and a trouble nobody acknowledged.
class ReportDialogTest : public WindowTest {
protected:
    ReportDialogTest()
    {
        std::filesystem::create_directory(dir / "History");
        dir.write("History/08.12.25.txt", "07.12.25 23:00:00 TCP: 5555->E130->01->003\r\n\r\n");
        dir.write("events.txt", "09.12.25 12:30:00 GRF: 5555->E301->00->000\r\n");
        dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0; 12\r\n");
        dir.write("History/08.12.25.acks.txt",
                  "07.12.25 23:01:05 07.12.25 23:00:00 TCP: 5555->E130->01->003 65\t\xB2\xE2\xE0\xED\t2\t\r\n");
    }

    template <typename W>
    static W& in(app::ReportDialog& dialog, const char* name)
    {
        W* found = dialog.findChild<W*>(QString::fromUtf8(name));
        if (found == nullptr) {
            throw std::logic_error(std::string("no widget named ") + name);
        }
        return *found;
    }

    static void make(app::ReportDialog& dialog)
    {
        QTest::mouseClick(&in<QPushButton>(dialog, "reportMake"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !dialog.reading(); }));
    }
};

} // namespace

TEST_F(ReportDialogTest, ShowsTheReportAndSavesItAsPdfOrHtmlOnRecord)
{
    start();
    std::vector<std::string> recorded;
    bool refuse = false;
    app::ReportDialog dialog({dialogs, clock, dir.path(), [&](const std::string& details) {
                                  if (refuse) {
                                      throw std::runtime_error("Недостатньо прав: звіт");
                                  }
                                  recorded.push_back(details);
                              }});
    auto& save = in<QPushButton>(dialog, "reportSave");
    EXPECT_FALSE(save.isEnabled());
    make(dialog);
    const QString shown = in<QTextBrowser>(dialog, "reportPreview").toPlainText().simplified();
    EXPECT_TRUE(shown.contains(QStringLiteral("Період 10.11.25 — 09.12.25"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Іван 1 1 хв 05 с 1 хв 05 с 1 хв 05 с"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("5555 вул. Садова; 12 1 1"))) << shown.toStdString();
    EXPECT_EQ(in<QLabel>(dialog, "reportState").text(), QStringLiteral("Подій: 2"));
    ASSERT_TRUE(save.isEnabled());

    for (const char* name : {"month.pdf", "month.html", "month.txt", "refused.pdf"}) {
        dialogs.fileAnswers.push_back((dir / name).string());
        refuse = std::string_view(name) == "refused.pdf";
        QTest::mouseClick(&save, Qt::LeftButton);
    }
    EXPECT_TRUE(dir.read("month.pdf").starts_with("%PDF-"));
    EXPECT_TRUE(dir.read("month.html").starts_with("<!DOCTYPE html>"));
    EXPECT_FALSE(std::filesystem::exists(dir / "month.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.pdf"));
    EXPECT_EQ(recorded, (std::vector<std::string>{(dir / "month.pdf").string() + ", подій: 2",
                                                  (dir / "month.html").string() + ", подій: 2"}));
    ASSERT_EQ(dialogs.messages.size(), 4u);
    EXPECT_EQ(dialogs.messages[0].text, "Звіт збережено: " + (dir / "month.pdf").string());
    EXPECT_EQ(dialogs.messages[2].kind, core::MessageKind::Error);
    EXPECT_EQ(dialogs.messages[3].text, "Недостатньо прав: звіт");
}

TEST_F(ReportDialogTest, ChoicesThatCannotBeReportedSaySoAndLeaveNothingToSave)
{
    start();
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this] { return window->findChild<app::ReportDialog*>() != nullptr; }));
    app::ReportDialog& dialog = *window->findChild<app::ReportDialog*>();
    make(dialog);
    ASSERT_TRUE(in<QPushButton>(dialog, "reportSave").isEnabled());

    in<QLineEdit>(dialog, "reportObjects").setText(QStringLiteral("5555, 123"));
    make(dialog);
    EXPECT_EQ(in<QLabel>(dialog, "reportState").text(), QStringLiteral("Номер об’єкта має чотири символи: 123"));
    // The report made before is of other choices: it cannot be saved as this one.
    EXPECT_FALSE(in<QPushButton>(dialog, "reportSave").isEnabled());

    in<QLineEdit>(dialog, "reportObjects").setText(QStringLiteral("5555"));
    in<QDateEdit>(dialog, "reportFrom").setDate(QDate(2025, 12, 10));
    make(dialog);
    EXPECT_EQ(in<QLabel>(dialog, "reportState").text(),
              QStringLiteral("Початкова дата пізніша за кінцеву: звіт неможливий"));
    EXPECT_FALSE(in<QPushButton>(dialog, "reportSave").isEnabled());
}

#include "app/window/history_dialog.h"
#include "window_fixture.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <filesystem>
#include <functional>

using namespace dravnik;
using dravnik::testing::waitFor;
using dravnik::testing::WindowTest;

namespace {

// Three days of history around the fake clock's 09.12.25; the day file of
// 08.12.25 starts at noon of the day before.
class HistoryDialogTest : public WindowTest {
protected:
    HistoryDialogTest()
    {
        std::filesystem::create_directory(dir / "History");
        dir.write("History/01.12.25.txt", "01.12.25 08:00:00 TCP: 5555->E130->01->001\r\n\r\n");
        dir.write("History/08.12.25.txt", "07.12.25 23:00:00 TCP: 5555->E130->01->003\r\n"
                                          "08.12.25 07:00:00 COM: 1234->E602->00->000\r\n"
                                          "08.12.25 08:00:00 TCP: 5555->R401->01->002\r\n\r\n");
        dir.write("events.txt", "09.12.25 12:30:00 GRF: 5555->E301->00->000\r\n"
                                "09.12.25 12:31:00 TCP: 5555->E602->00->000\r\n");
        dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0; 12\r\n");
        // Acknowledged by Іван with disposition 2 and the comment "тест".
        dir.write("History/08.12.25.acks.txt", "07.12.25 23:01:05 07.12.25 23:00:00 TCP: 5555->E130->01->003 65"
                                               "\t\xB2\xE2\xE0\xED\t2\t\xF2\xE5\xF1\xF2\r\n");
    }

    app::HistoryDialog& open()
    {
        window->openHistory();
        return *window->findChild<app::HistoryDialog*>();
    }

    template <typename W>
    static W& in(app::HistoryDialog& dialog, const char* name)
    {
        W* found = dialog.findChild<W*>(QString::fromUtf8(name));
        if (found == nullptr) {
            throw std::logic_error(std::string("no widget named ") + name);
        }
        return *found;
    }

    static void search(app::HistoryDialog& dialog)
    {
        QTest::mouseClick(&in<QPushButton>(dialog, "historySearch"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !dialog.searching(); }));
    }
};

} // namespace

TEST_F(HistoryDialogTest, CtrlIOpensItFromAnyControlWithTheTablesKinds)
{
    start();
    auto& notes = widget<QPlainTextEdit>("AboutMemo");
    notes.setFocus();
    ASSERT_TRUE(waitFor([&] { return notes.hasFocus(); }));
    const QString notesBefore = notes.toPlainText();
    // A button's shortcut clicks it the way a mouse would, a moment later.
    QTest::keyClick(&notes, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this] { return window->findChild<app::HistoryDialog*>() != nullptr; }));
    window->findChild<app::HistoryDialog*>()->close();
    window->activateWindow();
    ASSERT_TRUE(waitFor([this] { return window->isActiveWindow(); }));

    auto& focused = widget<QLineEdit>("Edit_Opros");
    focused.setFocus();
    ASSERT_TRUE(waitFor([&] { return focused.hasFocus(); }));
    QTest::keyClick(&focused, Qt::Key_I, Qt::ControlModifier);
    auto* dialog = window->findChild<app::HistoryDialog*>();
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Історія"));
    EXPECT_EQ(in<QCheckBox>(*dialog, "historyKind1").text(), QStringLiteral("1 - Тривоги"));
    EXPECT_TRUE(in<QCheckBox>(*dialog, "historyKind1").isChecked());
    EXPECT_FALSE(in<QCheckBox>(*dialog, "historyKind6").isChecked()); // tests are hidden by default
    EXPECT_EQ(in<QDateEdit>(*dialog, "historyFrom").date(), QDate(2025, 12, 2));
    EXPECT_EQ(in<QDateEdit>(*dialog, "historyTo").date(), QDate(2025, 12, 9));
    EXPECT_EQ(focused.text(), QString()); // the key typed nowhere
    EXPECT_EQ(notes.toPlainText(), notesBefore);

    window->openHistory();
    EXPECT_EQ(window->findChildren<app::HistoryDialog*>().size(), 1);
}

TEST_F(HistoryDialogTest, SearchShowsColouredRowsAndExportsThem)
{
    start();
    app::HistoryDialog& dialog = open();
    in<QLineEdit>(dialog, "historyObject").setText(QStringLiteral("5555"));
    search(dialog);

    const QAbstractItemModel& results = *in<QTableView>(dialog, "historyResults").model();
    ASSERT_EQ(results.rowCount(), 3); // 01.12 is outside the week; tests are not asked for
    EXPECT_EQ(in<QLabel>(dialog, "historyCount").text(), QStringLiteral("Знайдено подій: 3"));
    const struct {
        const char* when;
        const char* event;
        QColor background;
    } rows[] = {
        {"07.12.25 23:00:00", "E130: Тривога в зоні", QColor(255, 0, 0)},
        {"08.12.25 08:00:00", "R401: Відновлення-Постановка користувачем", dialog.palette().color(QPalette::Highlight)},
        {"09.12.25 12:30:00", "E301: Відсутність основного живлення", QColor(255, 255, 0)},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(results.data(results.index(row, 0)).toString(), QString::fromUtf8(rows[row].when));
        EXPECT_EQ(results.data(results.index(row, 3)).toString(), QString::fromUtf8(rows[row].event));
        EXPECT_EQ(results.data(results.index(row, 6)).toString(), QStringLiteral("вул. Садова; 12"));
        EXPECT_EQ(results.data(results.index(row, 2), Qt::BackgroundRole).value<QBrush>().color(),
                  rows[row].background);
        EXPECT_FALSE(results.data(results.index(row, 0), Qt::BackgroundRole).isValid()); // as in the table
    }
    EXPECT_EQ(results.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Подія"));
    EXPECT_EQ(results.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Підтверджено"));
    EXPECT_EQ(results.data(results.index(0, 7)).toString(), QStringLiteral("07.12.25 23:01:05"));
    EXPECT_EQ(results.data(results.index(0, 8)).toString(), QStringLiteral("65"));
    EXPECT_EQ(results.data(results.index(1, 7)).toString(), QString());
    const char* const decision[] = {"Іван", "2", "Хибна тривога", "тест"};
    for (int column = 9; column <= 12; ++column) {
        EXPECT_EQ(results.data(results.index(0, column)).toString(), QString::fromUtf8(decision[column - 9]));
    }
    EXPECT_EQ(results.headerData(11, Qt::Horizontal).toString(), QStringLiteral("Рішення"));
    EXPECT_EQ(results.data(results.index(0, 12), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignVCenter | Qt::AlignLeft);

    const std::filesystem::path file = dir / "export.csv";
    dialogs.fileAnswers.push_back(file.string());
    QTest::mouseClick(&in<QPushButton>(dialog, "historyExport"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.messages[0].text, "Експортовано подій: 3");
    EXPECT_EQ(dialogs.fileDialogs.at(0).defaultExtension, "csv");
    EXPECT_EQ(dir.read("export.csv"), "\xEF\xBB\xBF"
                                      "Дата/Час;Порт;Об`єкт;Подія;Група;Зон/Кор;Адреса;Підтверджено;Очікування, с;Оператор;№ рішення;"
                                      "Рішення;Коментар;Посилання\r\n"
                                      "07.12.25 23:00:00;TCP;5555;E130: Тривога в зоні;01;003;\"вул. Садова; 12\";"
                                      "07.12.25 23:01:05;65;Іван;2;Хибна тривога;тест;\r\n"
                                      "08.12.25 08:00:00;TCP;5555;R401: Відновлення-Постановка користувачем;01;002;"
                                      "\"вул. Садова; 12\";;;;;;;\r\n"
                                      "09.12.25 12:30:00;GRF;5555;E301: Відсутність основного живлення;00;000;"
                                      "\"вул. Садова; 12\";;;;;;;\r\n");

    // A file that cannot be made is said so, and nothing is left behind.
    dialogs.fileAnswers.push_back((dir / "missing" / "export.csv").string());
    QTest::mouseClick(&in<QPushButton>(dialog, "historyExport"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dialogs.messages.size() == 2; }));
    EXPECT_EQ(dialogs.messages[1].kind, core::MessageKind::Error);
    EXPECT_TRUE(dialogs.messages[1].text.starts_with("Не вдалося експортувати: не вдалося створити файл"))
        << dialogs.messages[1].text;
    EXPECT_TRUE(in<QPushButton>(dialog, "historyExport").isEnabled());

    // Every object, tests included, over the whole of December.
    in<QLineEdit>(dialog, "historyObject").clear();
    in<QCheckBox>(dialog, "historyKind6").setChecked(true);
    in<QDateEdit>(dialog, "historyFrom").setDate(QDate(2025, 12, 1));
    search(dialog);
    EXPECT_EQ(results.rowCount(), 6);
    EXPECT_EQ(results.data(results.index(2, 3)).toString(), QStringLiteral("E602: Періодичний тест"));
    EXPECT_EQ(results.data(results.index(2, 2), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 251, 240));
}

TEST_F(HistoryDialogTest, InputsThatCannotBeSearchedClearTheResultsAndTheExportSaysWhatIsShown)
{
    start();
    app::HistoryDialog& dialog = open();
    auto& count = in<QLabel>(dialog, "historyCount");
    const QAbstractItemModel& results = *in<QTableView>(dialog, "historyResults").model();
    auto& exportButton = in<QPushButton>(dialog, "historyExport");
    const auto searchFound = [&] {
        in<QLineEdit>(dialog, "historyObject").clear();
        in<QDateEdit>(dialog, "historyFrom").setDate(QDate(2025, 12, 1));
        in<QDateEdit>(dialog, "historyTo").setDate(QDate(2025, 12, 9));
        for (int kind = 1; kind <= 6; ++kind) {
            in<QCheckBox>(dialog, ("historyKind" + std::to_string(kind)).c_str()).setChecked(true);
        }
        search(dialog);
        ASSERT_EQ(results.rowCount(), 6);
        ASSERT_TRUE(exportButton.isEnabled());
    };

    // What is exported is what is shown, whatever the journal took since.
    searchFound();
    const std::string journal = dir.read("events.txt");
    dir.write("events.txt", journal + "09.12.25 12:32:00 TCP: 5555->E130->01->001\r\n");
    dialogs.fileAnswers.push_back((dir / "shown.csv").string());
    QTest::mouseClick(&exportButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.messages[0].text, "Експортовано подій: 6");
    dir.write("events.txt", journal);

    const struct {
        const char* name;
        std::function<void()> spoil;
        QString said;
    } cases[] = {
        {"short object", [&] { in<QLineEdit>(dialog, "historyObject").setText(QStringLiteral("55")); },
         QStringLiteral("Номер об’єкта має чотири символи")},
        {"dates reversed", [&] { in<QDateEdit>(dialog, "historyFrom").setDate(QDate(2025, 12, 10)); },
         QStringLiteral("Початкова дата пізніша за кінцеву: пошук неможливий")},
        {"no kind",
         [&] {
             for (int kind = 1; kind <= 6; ++kind) {
                 in<QCheckBox>(dialog, ("historyKind" + std::to_string(kind)).c_str()).setChecked(false);
             }
         },
         QStringLiteral("Позначте хоча б один вид подій")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        searchFound();
        c.spoil();
        search(dialog);
        EXPECT_EQ(count.text(), c.said);
        // Results of the search before must not pass for an answer to this one.
        EXPECT_EQ(results.rowCount(), 0);
        EXPECT_FALSE(exportButton.isEnabled());
    }
}

#include "app/window/acknowledgement_dialog.h"
#include "app/window/file_filter.h"
#include "app/window/qt_dialogs.h"
#include "app/window/qt_translations.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace dravnik;

namespace {

// Acts on the first modal window of type W once it is up, from inside its
// own event loop, as the operator would.
template <typename W>
void whenShown(const std::function<void(W&)>& act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* shown = qobject_cast<W*>(QApplication::activeModalWidget()); shown && shown->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(*shown);
        }
    });
    poll->start();
}

} // namespace

TEST(QtDialogs, ConfirmationGoesAheadUnlessTheAnswerIsNo)
{
    const struct {
        const char* how;
        std::function<void(QMessageBox&)> answer;
        bool expected;
    } cases[] = {
        {"Enter takes the default", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
        {"Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        {"close box", [](QMessageBox& box) { box.close(); }, true},
    };
    app::QtDialogs dialogs;
    for (const auto& c : cases) {
        QString title;
        QString text;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            c.answer(box);
        });
        EXPECT_EQ(dialogs.confirm("Дійсно бажаєте вийти ?"), c.expected) << c.how;
        EXPECT_EQ(title, QStringLiteral("Dravnik")) << c.how;
        EXPECT_EQ(text, QStringLiteral("Дійсно бажаєте вийти ?")) << c.how;
    }
    // A stop signal answers without a box.
    dialogs.answerNextYes();
    EXPECT_TRUE(dialogs.confirm("Дійсно бажаєте вийти ?"));
}

TEST(QtDialogs, MessagesCarryTheTitleAndTheirKindsIcon)
{
    const struct {
        core::MessageKind kind;
        QMessageBox::Icon icon;
    } cases[] = {{core::MessageKind::Plain, QMessageBox::NoIcon},
                 {core::MessageKind::Information, QMessageBox::Information},
                 {core::MessageKind::Warning, QMessageBox::Warning},
                 {core::MessageKind::Error, QMessageBox::Critical}};
    app::QtDialogs dialogs;
    for (const auto& c : cases) {
        QMessageBox::Icon icon = QMessageBox::Question;
        QString text;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            icon = box.icon();
            text = box.text();
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Dravnik"));
            box.button(QMessageBox::Ok)->click();
        });
        dialogs.message("Очікуйте!\r\n(залежить від кількості зєднань)", c.kind);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, QStringLiteral("Очікуйте!\n(залежить від кількості зєднань)"));
    }
}

TEST(QtDialogs, SaveDialogTakesTheDesksOptions)
{
    dravnik::testing::TempDir dir;
    app::QtDialogs dialogs;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Збереження"));
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Dravnik Table.dvk (*.dvk)")});
        EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(dir.path().string()));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        dialog.selectFile(QStringLiteral("журнал"));
        static_cast<QDialog&>(dialog).accept(); // as the Save button does
    });
    const auto chosen = dialogs.chooseSaveFile({.title = "Збереження",
                                                .initialFolder = dir.path().string(),
                                                .filter = "Dravnik Table.dvk|*.dvk",
                                                .defaultExtension = "dvk",
                                                .confirmOverwrite = true});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (dir / "журнал.dvk").string());

    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(dialogs.chooseOpenFile({.title = "Відкривання", .filter = "Dravnik Table.dvk|*.dvk"}).has_value());
}

TEST(FileFilter, PipePairsBecomeQtFilters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Dravnik Table.dvk|*.dvk", "Dravnik Table.dvk (*.dvk)"},
        {"Tables|*.dvk;*.ini|All|*", "Tables (*.dvk *.ini);;All (*)"},
        {"Lonely description", ""},
        {"", ""},
    };
    for (const auto& [pairs, expected] : cases) {
        EXPECT_EQ(app::qtFileFilter(pairs), QString::fromUtf8(expected)) << pairs;
    }
}

TEST(QtDialogs, QtsOwnButtonsAndFileDialogsSpeakUkrainian)
{
    app::installUkrainianQtTexts(*QCoreApplication::instance());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Dravnik"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const auto shown = [&box](QMessageBox::StandardButton button) {
        return box.button(button)->text().remove(QLatin1Char('&')); // where the shortcut letter is is Qt's choice
    };
    EXPECT_EQ(shown(QMessageBox::Yes), QStringLiteral("Так"));
    EXPECT_EQ(shown(QMessageBox::No), QStringLiteral("Ні"));
    EXPECT_EQ(shown(QMessageBox::Cancel), QStringLiteral("Скасувати"));

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList english;
    for (const QAbstractButton* button : files.findChildren<QAbstractButton*>()) {
        english << button->text();
    }
    for (const QLabel* label : files.findChildren<QLabel*>()) {
        english << label->text();
    }
    for (const char* text : {"&Open", "Cancel", "Look in:", "File &name:", "Files of type:"}) {
        EXPECT_FALSE(english.contains(QString::fromUtf8(text))) << text;
    }
}

TEST(QtDialogs, AnAcknowledgementTakesTheChosenDispositionAndCommentAndCancelTakesNothing)
{
    app::QtDialogs dialogs;
    const std::vector<std::string> dispositions{"Тривога підтверджена, виїзд групи", "Хибна тривога"};
    QStringList offered;
    whenShown<app::AcknowledgementDialog>([&](app::AcknowledgementDialog& dialog) {
        auto* disposition = dialog.findChild<QComboBox*>(QStringLiteral("ackDisposition"));
        for (int i = 0; i < disposition->count(); ++i) {
            offered << disposition->itemText(i);
        }
        disposition->setCurrentIndex(2);
        dialog.findChild<QLineEdit*>(QStringLiteral("ackComment"))->setText(QStringLiteral("  сусіди підтвердили "));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const auto chosen = dialogs.chooseAcknowledgement("E130: Тривога в зоні", dispositions);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("(не вказано)"), QStringLiteral("1. Тривога підтверджена, виїзд групи"),
                                    QStringLiteral("2. Хибна тривога")}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->disposition, 2);
    EXPECT_EQ(chosen->comment, "сусіди підтвердили");

    whenShown<app::AcknowledgementDialog>([](app::AcknowledgementDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(dialogs.chooseAcknowledgement("E130: Тривога в зоні", dispositions)) << "cancelled: nothing acknowledged";
}

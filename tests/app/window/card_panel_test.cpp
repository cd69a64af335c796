#include "app/window/card_panel.h"
#include "core/ack_record.h"
#include "core/text_lines.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>

using namespace dravnik;
using dravnik::testing::waitFor;
using dravnik::testing::WindowTest;

TEST_F(WindowTest, ANewAlarmShowsItsObjectsCardAndTheStepsTickedGoWithTheAcknowledgement)
{
    std::filesystem::create_directory(dir / "Cards");
    dir.write("Cards/1234.ini", "[object]\nname=Магазин \"Колос\"\naddress=вул. Садова 12\n"
                                "[contacts]\n1=Іваненко Петро; власник; +380671234567; Соняшник\n"
                                "[zones]\n3=Кухня, вікно\n"
                                "[plan:alarm]\n1=Подзвонити власникові\n2=Викликати групу реагування\n");
    start();
    app::CardPanel& card = window->cardPanel();
    EXPECT_FALSE(card.isVisible()) << "nothing waits";

    const quint16 tcpPort = dravnik::testing::freeTcpPort();
    desk->setText("AdvEdit_PortServer", std::to_string(tcpPort));
    desk->setText("EDIT_PORT_UDP", std::to_string(dravnik::testing::freeUdpPort()));
    desk->setText("EDIT_PORT_DC09", std::to_string(dravnik::testing::freeTcpAndUdpPort()));
    desk->click("ButtonConnect");
    QTcpSocket panel;
    panel.connectToHost(QHostAddress::LocalHost, tcpPort);
    ASSERT_TRUE(panel.waitForConnected(10000));
    panel.write(QByteArray("5011 181234E13001003") + '\x14');
    QByteArray reply;
    ASSERT_TRUE(waitFor([&] { reply += panel.readAll(); return !reply.isEmpty(); }));

    ASSERT_TRUE(waitFor([&] { return card.isVisible(); }));
    EXPECT_EQ(card.row(), 1);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("cardTitle"))->text(), QStringLiteral("1234 — Магазин \"Колос\""));
    EXPECT_TRUE(card.findChild<QLabel*>(QStringLiteral("cardEvent"))->text().endsWith(QStringLiteral("E130: Тривога в зоні — Кухня, вікно")));
    EXPECT_TRUE(card.findChild<QLabel*>(QStringLiteral("cardContact"))->text().contains(QStringLiteral("кодове слово: Соняшник")));
    auto* first = card.findChild<QCheckBox*>(QStringLiteral("cardStep1"));
    auto* second = card.findChild<QCheckBox*>(QStringLiteral("cardStep2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("cardStepText2"))->text(),
              QStringLiteral("2. Викликати групу реагування"));

    second->click();
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(second->isEnabled()) << "a step on record stays ticked";
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(desk->planStepsDone(1), std::vector<int>{2});

    card.findChild<QPushButton*>(QStringLiteral("cardAcknowledge"))->click();
    ASSERT_TRUE(waitFor([&] { return !card.isVisible(); })) << "nothing else waits";
    const auto record = core::parseAckLine(core::splitLines(dir.read("Acks.txt")).at(0));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->comment.starts_with("кроки плану: 2 о ")) << record->comment;
}

TEST_F(WindowTest, ACardEditedAtTheDeskIsSavedOnlyWhenItReadsBackWholeAndNamesAtOnce)
{
    dir.write("Objects.txt", "@5555  Tower\r\n:5555 Shop       00A\r\n");
    start();
    EXPECT_EQ(desk->cardText("5555"), core::writeObjectCard({.name = "Shop", .address = "Tower"}))
        << "an object without a card starts from what the object file says";

    EXPECT_THROW(desk->saveCard("5555", "[zones]\nкухня без номера\n"), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(dir / "Cards/5555.ini")) << "a card that would not read back is not saved";

    desk->saveCard("5555", "[zones]\n3=Кухня\n");
    EXPECT_EQ(dir.read("Cards/5555.ini"), "[zones]\n3=Кухня\n");
    EXPECT_EQ(desk->cards().eventName("5555", "E130", "003"), "Кухня");
}

// Object cards at the desk: names in the rows, the card for scripts, the
// steps of an alarm's plan on record with the acknowledgement.
#include "console_fixture.h"
#include "core/ack_record.h"
#include "core/text_lines.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik::testing;

namespace {

const char kCard[] = "[object]\n"
                     "name=Магазин \"Колос\"\n"
                     "[contacts]\n"
                     "1=Іваненко Петро; власник; +380671234567; Соняшник\n"
                     "[zones]\n"
                     "3=Кухня, вікно\n"
                     "[users]\n"
                     "005=Бухгалтер\n"
                     "[plan:alarm]\n"
                     "1=Подзвонити власникові\n"
                     "2=Викликати групу реагування\n";

QString cellOf(const QJsonObject& row, int column) { return row.value(QStringLiteral("cells")).toArray().at(column).toString(); }

} // namespace

TEST_F(ConsoleTest, ACardNamesZonesAndUsersInTheRowsAndItsPlanStepsGoOnRecordWithTheAcknowledgement)
{
    dir.write("events.txt", "");
    std::filesystem::create_directory(dir / "Cards");
    dir.write("Cards/5555.ini", kCard);
    start();
    connectTcp();

    ASSERT_EQ(exchange(tcpPort, report("003")), QByteArray("\x06"));
    EXPECT_EQ(cellOf(console->waitForEvent(QStringLiteral("row")), 3), QStringLiteral("E130: Тривога в зоні — Кухня, вікно"));
    ASSERT_EQ(exchange(tcpPort, QByteArray("5010 185555R40101005\x14")), QByteArray("\x06"));
    EXPECT_TRUE(cellOf(console->waitForEvent(QStringLiteral("row")), 3).endsWith(QStringLiteral(" — Бухгалтер")));
    ASSERT_EQ(exchange(tcpPort, report("009")), QByteArray("\x06"));
    EXPECT_EQ(cellOf(console->waitForEvent(QStringLiteral("row")), 3), QStringLiteral("E130: Тривога в зоні"))
        << "a zone the card does not name";
    EXPECT_NE(dir.read("events.txt").find("5555->E130->01->003"), std::string::npos) << "the journal keeps the report";

    console->send(QStringLiteral("card 5555"));
    const QJsonObject card = console->waitForEvent(QStringLiteral("card"));
    EXPECT_EQ(card.value(QStringLiteral("found")), QJsonValue(true));
    EXPECT_EQ(card.value(QStringLiteral("name")).toString(), QStringLiteral("Магазин \"Колос\""));
    EXPECT_EQ(card.value(QStringLiteral("zones")).toObject().value(QStringLiteral("3")).toString(),
              QStringLiteral("Кухня, вікно"));
    EXPECT_EQ(card.value(QStringLiteral("plans")).toObject().value(QStringLiteral("alarm")).toArray().size(), 2);
    EXPECT_EQ(card.value(QStringLiteral("contacts")).toArray().at(0).toObject().value(QStringLiteral("codeWord")).toString(),
              QStringLiteral("Соняшник"));
    console->send(QStringLiteral("card 9999"));
    EXPECT_EQ(console->waitForEvent(QStringLiteral("card")).value(QStringLiteral("found")), QJsonValue(false));

    console->send(QStringLiteral("step 1 2"));
    const QJsonObject step = console->waitForEvent(QStringLiteral("step"));
    EXPECT_EQ(step.value(QStringLiteral("step")), QJsonValue(2));
    EXPECT_EQ(step.value(QStringLiteral("text")).toString(), QStringLiteral("Викликати групу реагування"));
    for (const char* wrong : {"step 1 3", "step 2 1", "step 1"}) {
        console->send(QString::fromUtf8(wrong));
        EXPECT_FALSE(console->waitForEvent(QStringLiteral("error")).value(QStringLiteral("text")).toString().isEmpty())
            << wrong;
    }

    console->send(QStringLiteral("ack 1"));
    const QJsonObject ack = console->waitForEvent(QStringLiteral("ack"));
    EXPECT_TRUE(ack.value(QStringLiteral("comment")).toString().startsWith(QStringLiteral("кроки плану: 2 о "))) << "no action log: the steps go with the acknowledgement";
    const auto record = dravnik::core::parseAckLine(dravnik::core::splitLines(dir.read("Acks.txt")).at(0));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->comment.starts_with("кроки плану: 2 о ")) << record->comment;

    // A card edited while the console runs names the next report's zone.
    dir.write("Cards/5555.ini", "[zones]\n003=Вітальня\n");
    waitForTick();
    ASSERT_EQ(exchange(tcpPort, report("003")), QByteArray("\x06"));
    EXPECT_EQ(cellOf(console->waitForEvent(QStringLiteral("row")), 3), QStringLiteral("E130: Тривога в зоні — Вітальня"));
}

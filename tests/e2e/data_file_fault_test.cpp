// Data files the operator (or a damaged disk) may hand the console: object
// files, table files and settings of any shape. The console starts, goes on
// accepting reports, and takes from each file what it can.
#include "console_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/stat.h>

using namespace dravnik::testing;

namespace {

const std::string kAddressLine = "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n";
const QString kAddress = QStringLiteral("вул. Садова 12");

// Bytes of every value, the same on every run.
std::string garbage(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242U;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

std::string tenMegabytesOfNotes()
{
    const std::string line = "; object notes, kept by the operator, of no meaning to the console\r\n";
    std::string text;
    text.reserve(10 * 1024 * 1024 + line.size());
    while (text.size() < 10 * 1024 * 1024) {
        text += line;
    }
    return text;
}

struct ObjectFileCase {
    const char* name;
    std::string text;
    QString supervision; // the records loaded at start; null: not checked
};

void PrintTo(const ObjectFileCase& c, std::ostream* out) { *out << c.name; }

using DataFileTest = ConsoleTest;

class ObjectFileFaultTest : public ConsoleTest, public ::testing::WithParamInterface<ObjectFileCase> {};

} // namespace

TEST_P(ObjectFileFaultTest, TheConsoleStartsAndFindsTheAddressInWhatever)
{
    dir.write("events.txt", "");
    dir.write("Objects.txt", GetParam().text);
    start();
    if (!GetParam().supervision.isNull()) {
        EXPECT_EQ(console->get(QStringLiteral("SupervisionList")).toString(), GetParam().supervision);
    }
    connectTcp();
    EXPECT_EQ(exchange(tcpPort, report()), QByteArray("\x06"));
    const QJsonObject row = console->waitForEvent(QStringLiteral("row"));
    EXPECT_EQ(row.value(QStringLiteral("cells")).toArray().at(6).toString(), kAddress);
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(1));
}

INSTANTIATE_TEST_SUITE_P(
    ObjectFiles, ObjectFileFaultTest,
    ::testing::Values(
        // Lines too short for their fields: skipped, never read past their end.
        ObjectFileCase{"ShortLines", "@\r\n@55\r\n:\r\n:5555\r\n:5555 Shop     0\r\n\r\n" + kAddressLine +
                                         ":5555 Shop       00A\r\n",
                       QStringLiteral("555500000000A")},
        ObjectFileCase{"BinaryGarbage", garbage(64 * 1024) + "\r\n" + kAddressLine, QString()},
        ObjectFileCase{"TenMegabytes", tenMegabytesOfNotes() + kAddressLine, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFileTest, NamedPipesInPlaceOfTheDataFilesNeverHoldTheConsole)
{
    dir.write("events.txt", "");
    ::mkfifo((dir / "Objects.txt").c_str(), 0644);
    ::mkfifo((dir / "Allowed.txt").c_str(), 0644);
    start();
    const auto& events = console->events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const QJsonObject& event) {
        return event.value(QStringLiteral("text")).toString() == QStringLiteral("Objects.txt не читається (не файл)");
    })) << "the supervision list cannot be loaded: the operator is told";
    EXPECT_EQ(panel(3), QStringLiteral("Allowed.txt не читається (не файл): не приймаємо нікого; "
                                       "Objects.txt не читається (не файл)"));
    connectTcp();
    EXPECT_EQ(exchange(tcpPort, report()), QByteArray()) << "a list that cannot be read lets nobody in";

    std::filesystem::remove(dir / "Allowed.txt");
    waitForTick();
    EXPECT_EQ(exchange(tcpPort, report()), QByteArray("\x06")) << "no list: everyone, and the pipe for objects holds nothing";
    EXPECT_EQ(console->waitForEvent(QStringLiteral("row")).value(QStringLiteral("cells")).toArray().at(6).toString(),
              QString());

    std::filesystem::remove(dir / "Objects.txt");
    dir.write("Objects.txt", kAddressLine);
    waitForTick();
    EXPECT_EQ(exchange(tcpPort, report()), QByteArray("\x06"));
    EXPECT_EQ(console->waitForEvent(QStringLiteral("row")).value(QStringLiteral("cells")).toArray().at(6).toString(),
              kAddress);
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(2));
    EXPECT_EQ(panel(3), QStringLiteral("Поза Allowed.txt: 1, останній 127.0.0.1")) << "the files mended, no word of them";
}

TEST_F(DataFileTest, DamagedTableFilesOpenAsFarAsTheyGoGarbageIsRefusedAndTheTableKeepsWorking)
{
    dir.write("events.txt", "");
    start();
    const struct {
        const char* name;
        std::string text;
        int rowCount;
        bool opens;
    } cases[] = {
        {"negative row count", "[SG]\r\nRowCount=-5\r\nText 0,1=x\r\n", 2, true},
        {"huge row count", "[SG]\r\nRowCount=99999999\r\n[About]\r\nLines Count=99999999\r\n", 2000, true},
        {"keys missing", "[SG]\r\nRowCount=4\r\n", 4, true},
        // Refused: the table of the case before stays.
        {"binary garbage", garbage(64 * 1024), 4, false},
    };
    for (const auto& c : cases) {
        dir.write("t.dvk", c.text);
        console->send(QStringLiteral("file ") + qPath(dir / "t.dvk"));
        console->send(QStringLiteral("click BT_Open"));
        const QString text = console->waitForEvent(QStringLiteral("message")).value(QStringLiteral("text")).toString();
        EXPECT_EQ(text == QStringLiteral("Відкрито"), c.opens) << c.name << ": " << text.toStdString();
        EXPECT_EQ(console->get(QStringLiteral("SG.RowCount")), QJsonValue(c.rowCount)) << c.name;
    }

    // A table at the limit still takes a report: the oldest row makes room.
    dir.write("t.dvk", "[SG]\r\nRowCount=2000\r\n");
    console->send(QStringLiteral("file ") + qPath(dir / "t.dvk"));
    console->send(QStringLiteral("click BT_Open"));
    EXPECT_FALSE(console->waitForEvent(QStringLiteral("message")).isEmpty());
    connectTcp();
    EXPECT_EQ(exchange(tcpPort, report()), QByteArray("\x06"));
    EXPECT_FALSE(console->waitForEvent(QStringLiteral("row")).isEmpty());
    EXPECT_LE(console->get(QStringLiteral("SG.RowCount")).toInt(), 2000);
}

TEST_F(DataFileTest, DamagedSettingsLeaveTheDefaultsAndTheConsoleStillCloses)
{
    dir.write("events.txt", "");
    const QString names[] = {QStringLiteral("cbBaudRate.ItemIndex"), QStringLiteral("CB_ALARMS.Checked"),
                             QStringLiteral("CB_Sounds.Checked"),    QStringLiteral("MainForm.Left"),
                             QStringLiteral("AdvEdit_PortServer.Text")};
    start();
    std::vector<QJsonValue> defaults;
    for (const QString& name : names) {
        defaults.push_back(console->get(name));
    }
    console->send(QStringLiteral("quit"));
    ASSERT_EQ(console->waitForExit(), 0);

    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"wrong types",
         [&] {
             dir.write("s.ini", "[General]\ncbBaudRate.ItemIndex=abc\nCB_ALARMS.Checked=maybe\n"
                                "CB_Sounds.Checked=\nMainForm.Left=99999999999\n"
                                "AdvEdit_PortServer.Text=@Variant(\\0\\0\\0\\x7f\\0\\0)\n");
         }},
        {"binary garbage", [&] { dir.write("s.ini", garbage(4096)); }},
        {"a folder",
         [&] {
             std::filesystem::remove(dir / "s.ini");
             std::filesystem::create_directory(dir / "s.ini");
         }},
        {"a named pipe, which would hold the start for good if it were read",
         [&] {
             std::filesystem::remove_all(dir / "s.ini");
             ::mkfifo((dir / "s.ini").c_str(), 0644);
         }},
    };
    for (const auto& c : cases) {
        c.make();
        start();
        for (std::size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(console->get(names[i]), defaults[i]) << c.name << ": " << names[i].toStdString();
        }
        console->send(QStringLiteral("quit"));
        EXPECT_EQ(console->waitForExit(), 0) << c.name;
    }
}

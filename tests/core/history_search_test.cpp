#include "core/history_search.h"
#include "core/link_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace dravnik::core;
using dravnik::testing::TempDir;

namespace {

// A working folder with three journal files. The noon move of 08.12.25 did
// not happen (the console was off), so History/09.12.25.txt holds three
// dates; every day file runs from the noon before to its own noon.
class HistorySearchTest : public ::testing::Test {
protected:
    HistorySearchTest()
    {
        std::filesystem::create_directory(dir / "History");
        dir.write("History/07.12.25.txt", "06.12.25 12:00:01 TCP: 5555->E130->01->003\r\n"  // A1
                                          "06.12.25 23:10:00 COM: 1234->E602->00->000\r\n"  // A2
                                          "07.12.25 08:00:00 TCP: 5555->R401->01->002\r\n"  // A3
                                          "07.12.25 11:59:59 GRF: 0b1f->E301->00->000\r\n"  // A4
                                          "\r\n");
        dir.write("History/09.12.25.txt", "07.12.25 12:00:00 TST: 1234->E350->00->000\r\n"  // B1
                                          "08.12.25 03:00:00 TCP: 5555->1130->01->004\r\n"  // B2
                                          "08.12.25 0?:00:00 TCP: 5555->E130->01->003\r\n"  // damaged
                                          "09.12.25 09:00:00 SIA: 7777->E570->02->011\r\n"  // B3
                                          "09.12.25 10:00:00 TCP: 5555->E13\r\n"            // damaged
                                          "09.12.25 10:30:00 TCP: 5555->E799->01->001\r\n"  // B4
                                          "\r\n");
        dir.write("History/09.12.25.txt.bak", "not a journal file\r\n");
        dir.write("History/notes.txt", "not a journal file\r\n");
        dir.write("events.txt", "09.12.25 12:00:05 TCP: 5555->E110->01->005\r\n"  // C1
                                "10.12.25 07:00:00 COM: 1234->R130->01->003\r\n"  // C2
                                "10.12.25 08:00:00 TCP: 1234->E401->02->007\r\n"); // C3
        dir.write("Objects.txt", "@5555  \xE2\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0 12\r\n@1234  Depot\r\n");
    }

    // The found events, each named by its place in the fixture.
    std::vector<std::string> names(const HistoryFilter& filter)
    {
        static const std::vector<std::pair<std::string, std::string>> kNames = {
            {"06.12.25 12:00:01", "A1"}, {"06.12.25 23:10:00", "A2"}, {"07.12.25 08:00:00", "A3"},
            {"07.12.25 11:59:59", "A4"}, {"07.12.25 12:00:00", "B1"}, {"08.12.25 03:00:00", "B2"},
            {"09.12.25 09:00:00", "B3"}, {"09.12.25 10:30:00", "B4"}, {"09.12.25 12:00:05", "C1"},
            {"10.12.25 07:00:00", "C2"}, {"10.12.25 08:00:00", "C3"},
        };
        std::vector<std::string> found;
        summary = searchHistory(dir.path(), filter, [&](const HistoryEvent& event) {
            const std::string stamp = event.journalLine.substr(0, 17);
            for (const auto& [at, name] : kNames) {
                if (at == stamp) {
                    found.push_back(name);
                }
            }
        });
        return found;
    }

    std::vector<HistoryEvent> events(const HistoryFilter& filter)
    {
        std::vector<HistoryEvent> found;
        summary = searchHistory(dir.path(), filter, [&](const HistoryEvent& event) { found.push_back(event); });
        return found;
    }

    TempDir dir;
    HistorySummary summary;
};

using Names = std::vector<std::string>;

CalendarDate day(int d) { return {2025, 12, d}; }

unsigned kinds(std::initializer_list<int> categories)
{
    unsigned bits = 0;
    for (const int c : categories) {
        bits |= 1u << c;
    }
    return bits;
}

} // namespace

TEST_F(HistorySearchTest, EveryFilterAndTheirCombinations)
{
    struct Case {
        const char* what;
        HistoryFilter filter;
        Names expected;
        long long damaged;
    };
    const Case cases[] = {
        {"everything, oldest first", {}, {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C3"}, 2},
        {"one object", {.accounts = {"5555"}}, {"A1", "A3", "B2", "B4", "C1"}, 2},
        {"letters in either case", {.accounts = {"0B1F"}}, {"A4"}, 2},
        {"two objects", {.accounts = {"5555", "7777"}}, {"A1", "A3", "B2", "B3", "B4", "C1"}, 2},
        {"an object never heard", {.accounts = {"9999"}}, {}, 2},
        {"from a date", {.from = day(8)}, {"B2", "B3", "B4", "C1", "C2", "C3"}, 2},
        {"up to a date", {.to = day(7)}, {"A1", "A2", "A3", "A4", "B1"}, 2},
        {"a day spread over two files", {.from = day(7), .to = day(7)}, {"A3", "A4", "B1"}, 2},
        {"a day of the journal and a file", {.from = day(9), .to = day(9)}, {"B3", "B4", "C1"}, 2},
        // Only events.txt can hold 10.12.25: the damaged file is not read.
        {"a day of the journal alone", {.from = day(10)}, {"C2", "C3"}, 0},
        {"before all history", {.to = CalendarDate{2025, 12, 5}}, {}, 0},
        {"a day before all history still reads the first file", {.to = day(6)}, {"A1", "A2"}, 0},
        {"after the journal", {.from = day(11)}, {}, 0},
        {"alarms, restores included", {.kinds = kinds({1})}, {"A1", "B2", "C1", "C2"}, 2},
        {"none of the six categories", {.kinds = kinds({0})}, {"B4"}, 2},
        {"troubles and bypasses", {.kinds = kinds({3, 5})}, {"A4", "B1", "B3"}, 2},
        {"a shown key, digit qualifiers read as letters", {.codes = {"E130"}}, {"A1", "B2"}, 2},
        {"a code of any qualifier", {.codes = {"130"}}, {"A1", "B2", "C2"}, 2},
        {"a key in lower case", {.codes = {"r401"}}, {"A3"}, 2},
        {"a port", {.ports = {"TST"}}, {"B1"}, 2},
        {"the DC-09 tag", {.ports = {"SIA"}}, {"B3"}, 2},
        {"two ports", {.ports = {"TCP", "GRF"}}, {"A1", "A3", "A4", "B2", "B4", "C1", "C3"}, 2},
        {"object, kind and date", {.accounts = {"5555"}, .from = day(7), .kinds = kinds({1})}, {"B2", "C1"}, 2},
        {"object, port and code", {.accounts = {"1234"}, .codes = {"130"}, .ports = {"COM"}}, {"C2"}, 2},
        {"object and a date with nothing", {.accounts = {"7777"}, .from = day(10)}, {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(c.filter), c.expected) << c.what;
        EXPECT_EQ(summary.found, static_cast<long long>(c.expected.size())) << c.what;
        EXPECT_EQ(summary.damaged, c.damaged) << c.what;
        EXPECT_TRUE(summary.journalFound);
        EXPECT_TRUE(summary.unreadable.empty()) << c.what;
    }
}

TEST_F(HistorySearchTest, EventsReadAsTheTableShowsThem)
{
    const std::vector<HistoryEvent> found = events({.accounts = {"5555"}});
    ASSERT_EQ(found.size(), 5u);

    const HistoryEvent& alarm = found[2]; // B2: qualifier digit 1
    EXPECT_EQ(alarm.when, (LocalDateTime{2025, 12, 8, 3, 0, 0}));
    EXPECT_EQ(alarm.port, "TCP");
    EXPECT_EQ(alarm.object, "5555");
    EXPECT_EQ(alarm.look.text(), "E130: Тривога в зоні");
    EXPECT_EQ(alarm.look.colour, RowColour::Red);
    EXPECT_EQ(alarm.look.category, 1);
    EXPECT_EQ(alarm.group, "01");
    EXPECT_EQ(alarm.zone, "004");
    EXPECT_EQ(alarm.address, "вул. Садова 12");
    EXPECT_EQ(alarm.journalLine, "08.12.25 03:00:00 TCP: 5555->1130->01->004");

    const HistoryEvent& closing = found[1]; // A3
    EXPECT_EQ(closing.look.text(), "R401: Відновлення-Постановка користувачем");
    EXPECT_EQ(closing.look.colour, RowColour::Highlight);
    EXPECT_TRUE(closing.look.restore);

    const HistoryEvent& other = found[3]; // B4: no category
    EXPECT_EQ(other.look.category, 0);
    EXPECT_EQ(other.look.text(), "E799");
    EXPECT_EQ(other.look.colour, RowColour::None);

    const std::vector<HistoryEvent> restore = events({.codes = {"R130"}});
    ASSERT_EQ(restore.size(), 1u);
    EXPECT_EQ(restore[0].look.text(), "R130: Відновлення-Норма після Тривоги в зоні");
    EXPECT_EQ(restore[0].look.colour, RowColour::None);
    EXPECT_EQ(restore[0].address, "Depot");

    // The cards as they are now name the zone of an alarm and the user of an opening.
    std::filesystem::create_directory(dir / "Cards");
    dir.write("Cards/5555.ini", "[zones]\n4=Склад\n[users]\n2=Бухгалтер\n");
    const std::vector<HistoryEvent> named = events({.accounts = {"5555"}});
    EXPECT_EQ(named[2].name, "Склад");
    EXPECT_EQ(named[1].name, "Бухгалтер");
    EXPECT_EQ(named[0].name, "") << "zone 003 has no name";
}

TEST_F(HistorySearchTest, AcknowledgementsJoinTheirEventsByJournalLine)
{
    dir.write("History/07.12.25.acks.txt", "06.12.25 12:00:31 06.12.25 12:00:01 TCP: 5555->E130->01->003 30\r\n");
    // B2 was acknowledged after its day's noon move: its record is still in Acks.txt.
    dir.write("Acks.txt", "09.12.25 12:05:00 08.12.25 03:00:00 TCP: 5555->1130->01->004 119700\r\n"
                          "not an acknowledgement\r\n"
                          "10.12.25 07:00:09 10.12.25 07:00:00 COM: 1234->R130->01->003 9\r\n");
    const std::vector<HistoryEvent> found = events({});
    ASSERT_EQ(found.size(), 11u);
    std::vector<std::string> acknowledged;
    for (const HistoryEvent& event : found) {
        if (event.acknowledgement) {
            EXPECT_EQ(event.acknowledgement->journalLine, event.journalLine);
            acknowledged.push_back(formatTime(event.acknowledgement->acknowledged) + " " +
                                   std::to_string(event.acknowledgement->waitedSeconds));
        }
    }
    EXPECT_EQ(acknowledged, (std::vector<std::string>{"12:00:31 30", "12:05:00 119700", "07:00:09 9"}));
    EXPECT_EQ(summary.damaged, 3);

    // From 09.12.25 on, the day files of acknowledgements before it are not read.
    EXPECT_EQ(names({.from = day(9)}), (Names{"B3", "B4", "C1", "C2", "C3"}));
    EXPECT_EQ(summary.damaged, 3);
}

TEST(HistoryAcknowledgements, EqualJournalLinesTakeTheirAcknowledgementsInOrder)
{
    TempDir dir;
    const std::string line = "09.12.25 18:30:05 TCP: 5555->E130->01->003";
    dir.write("events.txt", line + "\r\n" + line + "\r\n" + line + "\r\n");
    dir.write("Acks.txt", "09.12.25 18:30:10 " + line + " 5\r\n09.12.25 18:30:20 " + line + " 15\r\n");
    std::vector<long long> waited;
    searchHistory(dir.path(), {}, [&](const HistoryEvent& event) {
        waited.push_back(event.acknowledgement ? event.acknowledgement->waitedSeconds : -1);
    });
    EXPECT_EQ(waited, (std::vector<long long>{5, 15, -1}));
}

TEST(HistoryAcknowledgements, CarryWhoAcknowledgedAndTheDispositionAsTheListHasItNow)
{
    TempDir dir;
    const std::string first = "09.12.25 18:30:05 TCP: 5555->E130->01->003";
    const std::string second = "09.12.25 18:31:05 TCP: 5555->E130->01->004";
    dir.write("events.txt", first + "\r\n" + second + "\r\n");
    // Іван, disposition 2, "тест"; the second without the added fields.
    dir.write("Acks.txt", "09.12.25 18:30:10 " + first + " 5\t\xB2\xE2\xE0\xED\t2\t\xF2\xE5\xF1\xF2\r\n" +
                              "09.12.25 18:31:10 " + second + " 5\r\n");
    std::vector<HistoryEvent> found;
    const auto search = [&] {
        found.clear();
        return searchHistory(dir.path(), {}, [&](const HistoryEvent& event) { found.push_back(event); });
    };

    HistorySummary summary = search();
    ASSERT_EQ(found.size(), 2u);
    ASSERT_TRUE(found[0].acknowledgement);
    EXPECT_EQ(found[0].acknowledgement->operatorName, "Іван");
    EXPECT_EQ(found[0].acknowledgement->disposition, 2);
    EXPECT_EQ(found[0].acknowledgement->comment, "тест");
    EXPECT_EQ(found[0].dispositionText, "Хибна тривога");
    ASSERT_TRUE(found[1].acknowledgement);
    EXPECT_EQ(found[1].acknowledgement->operatorName, "");
    EXPECT_EQ(found[1].dispositionText, "");

    dir.write("Dispositions.txt", "Viizd\r\nFalse alarm\r\n");
    search();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].dispositionText, "False alarm");

    // A list that cannot be read is told; the numbers come without texts.
    dir.write("Dispositions.txt", "Viizd\r\n\r\nFalse alarm\r\n");
    summary = search();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].acknowledgement->disposition, 2);
    EXPECT_EQ(found[0].dispositionText, "");
    ASSERT_EQ(summary.unreadable.size(), 1u);
    EXPECT_NE(summary.unreadable[0].find("Dispositions.txt, рядок 2"), std::string::npos) << summary.unreadable[0];
}

TEST(HistoryLinks, LinksJoinTheirEventsAndRoundTrip)
{
    TempDir dir;
    const std::string line = "09.12.25 18:30:05 SIA: 5555->E130->01->003";
    const std::string other = "08.12.25 18:30:05 SIA: 1234->E130->01->003";
    std::filesystem::create_directory(dir / "History");
    dir.write("History/09.12.25.txt", other + "\r\n");
    dir.write("History/09.12.25.links.txt", other + " https://example.org/a.jpg\r\n");
    dir.write("events.txt", line + "\r\n" + line + "\r\n");
    dir.write("Links.txt", line + " https://example.org/1.jpg https://example.org/2.jpg\r\n"
                           "not a record\r\n" + line + " rtsp://example.org/3\r\n");
    std::vector<std::vector<std::string>> links;
    const HistorySummary summary =
        searchHistory(dir.path(), {}, [&](const HistoryEvent& event) { links.push_back(event.links); });
    EXPECT_EQ(links, (std::vector<std::vector<std::string>>{
                         {"https://example.org/a.jpg"},
                         {"https://example.org/1.jpg", "https://example.org/2.jpg"},
                         {"rtsp://example.org/3"}}));
    EXPECT_EQ(summary.damaged, 1);

    const LinkRecord record{line, {"https://example.org/1.jpg", "https://example.org/2.jpg"}};
    EXPECT_EQ(parseLinkLine(composeLinkLine(record)), record);
    for (const std::string_view bad : {"09.12.25 18:30:05 SIA: 5555->E130->01->003", "not a journal line at all",
                                       "09.12.25 18:30:05 SIA: 5555->E130->01->003x https://a"}) {
        EXPECT_EQ(parseLinkLine(bad), std::nullopt) << bad;
    }

    // The running day's links, for those who pass the journal on: the latest of equal lines.
    LinkLog log(dir / "Links.txt");
    log.load();
    EXPECT_EQ(log.linksOf(line), (std::vector<std::string>{"rtsp://example.org/3"}));
    EXPECT_EQ(log.linksOf(other), std::vector<std::string>{});
}

TEST_F(HistorySearchTest, DamagedLinesAreCountedWithTheFirstPlace)
{
    events({});
    EXPECT_EQ(summary.damaged, 2);
    ASSERT_TRUE(summary.firstDamaged);
    EXPECT_EQ(summary.firstDamaged->file, dir / "History" / "09.12.25.txt");
    EXPECT_EQ(summary.firstDamaged->lineNumber, 3);
}

TEST_F(HistorySearchTest, AFileThatCannotBeReadIsReportedAndTheRestIsSearched)
{
    // A FIFO stands in for a file nobody can read (the tests may run as root).
    ASSERT_EQ(::mkfifo((dir / "History" / "08.12.25.txt").c_str(), 0644), 0);
    EXPECT_EQ(names({}).size(), 11u);
    ASSERT_EQ(summary.unreadable.size(), 1u);
    EXPECT_NE(summary.unreadable[0].find("08.12.25.txt"), std::string::npos);
}

TEST_F(HistorySearchTest, AFolderWithoutJournalFindsNothing)
{
    TempDir empty;
    const HistorySummary nothing = searchHistory(empty.path(), {}, [](const HistoryEvent&) { FAIL(); });
    EXPECT_FALSE(nothing.journalFound);
    EXPECT_EQ(nothing.found, 0);
}

TEST_F(HistorySearchTest, ACancelledSearchStopsAfterTheFileItIsIn)
{
    std::stop_source source;
    long long seen = 0;
    const HistorySummary stopped = searchHistory(
        dir.path(), {}, [&](const HistoryEvent&) { ++seen, source.request_stop(); }, source.get_token());
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(seen, 4); // the first file's events
}

TEST(JournalFiles, DayFilesInDateOrderThenTheJournal)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "History");
    for (const char* name : {"01.01.26.txt", "31.12.25.txt", "15.06.24.txt", "32.01.26.txt", "1.1.26.txt"}) {
        dir.write(std::string("History/") + name, "");
    }
    std::filesystem::create_directory(dir / "History" / "02.01.26.txt");
    dir.write("events.txt", "");

    std::vector<std::string> order;
    for (const JournalFile& file : journalFilesIn(dir.path())) {
        order.push_back(file.path.filename().string());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"15.06.24.txt", "31.12.25.txt", "01.01.26.txt", "events.txt"}));
}

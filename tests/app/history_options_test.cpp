#include "app/history_options.h"

#include <gtest/gtest.h>

using namespace dravnik;
using app::HistoryFormat;
using app::parseHistoryOptions;

TEST(HistoryOptions, ReadsEveryOption)
{
    const auto options = parseHistoryOptions({"--workdir", "/srv/desk", "--object", "5555", "--object", "0b1f",
                                              "--from", "01.12.25", "--to", "2025-12-09", "--kind", "alarm,trouble",
                                              "--kind", "other", "--code", "e130", "--code", "602", "--port",
                                              "tcp,SIA", "--format", "json"});
    ASSERT_TRUE(options.error.empty()) << options.error;
    EXPECT_EQ(options.workdir, "/srv/desk");
    EXPECT_EQ(options.filter.accounts, (std::vector<std::string>{"5555", "0b1f"}));
    EXPECT_EQ(options.filter.from, (core::CalendarDate{2025, 12, 1}));
    EXPECT_EQ(options.filter.to, (core::CalendarDate{2025, 12, 9}));
    EXPECT_EQ(options.filter.kinds, (1u << 1) | (1u << 3) | 1u);
    EXPECT_EQ(options.filter.codes, (std::vector<std::string>{"E130", "602"}));
    EXPECT_EQ(options.filter.ports, (std::vector<std::string>{"TCP", "SIA"}));
    EXPECT_EQ(options.format, HistoryFormat::Json);
}

TEST(HistoryOptions, WithoutOptionsEverythingInTheCurrentFolder)
{
    const auto options = parseHistoryOptions({});
    EXPECT_TRUE(options.error.empty());
    EXPECT_TRUE(options.workdir.empty());
    EXPECT_EQ(options.filter.kinds, core::HistoryFilter::kEveryKind);
    EXPECT_FALSE(options.filter.from);
    EXPECT_EQ(options.format, HistoryFormat::Automatic);
    EXPECT_TRUE(parseHistoryOptions({"--help"}).help);
    // Cyrillic object numbers are Windows-1251 bytes in the journal.
    EXPECT_EQ(parseHistoryOptions({"--object", "АБ12"}).filter.accounts,
              (std::vector<std::string>{"\xC0\xC1" "12"}));
}

TEST(HistoryOptions, MistakesAreExplained)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"--from", "31.02.25"}, "невірна дата: 31.02.25"},
        {{"--to", "2025-12-9"}, "невірна дата: 2025-12-9"},
        {{"--from", "09.12.25", "--to", "01.12.25"}, "початкова дата пізніша за кінцеву"},
        {{"--object", "555"}, "чотири символи: 555"},
        {{"--object", "55555"}, "чотири символи: 55555"},
        {{"--kind", "alarm,fire"}, "невідомий вид подій: fire"},
        {{"--code", "E13"}, "код (130) або код із ознакою"},
        {{"--code", "E1300"}, "E1300"},
        {{"--code", "E1 0"}, "E1 0"},
        {{"--port", "UDP"}, "невідомий порт: UDP"},
        {{"--format", "xml"}, "невідомий формат: xml"},
        {{"--from"}, "--from: потрібне значення"},
        {{"--object", ""}, "--object: потрібне значення"},
        {{"--bogus", "1"}, "невідомий параметр: --bogus"},
        {{"5555"}, "невідомий параметр: 5555"},
    };
    for (const Case& c : cases) {
        const std::string error = parseHistoryOptions(c.arguments).error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.arguments.front() << " gave: " << error;
    }
}

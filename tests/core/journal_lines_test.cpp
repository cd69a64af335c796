#include "core/journal.h"
#include "core/journal_lines.h"
#include "core/text_lines.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravnik::core;
using dravnik::testing::FakeClock;
using dravnik::testing::TempDir;

namespace {

const std::string kReport = "5010 185555E13001003\x14";

std::vector<std::string> linesOneByOne(const JournalLines& lines)
{
    std::vector<std::string> read;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        read.push_back(lines[i]);
    }
    return read;
}

} // namespace

TEST(JournalLines, ReadFromTheFileAsSplitWhetherIndexedAtOnceOrAsAppended)
{
    const std::string contents[] = {
        "",  "a\r\nb\r\n", "a\nb\n", "a\rb\r", "a\r\n\r\nb", "\r\n\n\r", "a\r\r\nb", "last without a break",
        "09.12.25 18:30:05 TCP: 5555->E130->01->003\r\n09.12.25 18:30:06 TCP: 5555->E130->01->004\r\n",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        const std::vector<std::string> expected = splitLines(content);
        for (const std::size_t cut : {std::size_t{0}, content.size() / 2, content.size()}) {
            TempDir dir;
            dir.write("events.txt", content);
            AppendFile file(dir / "events.txt");
            JournalLines lines;
            // Indexed up to the cut at once, the rest byte by byte as if appended: a CR LF may be split.
            lines.adopt(file, std::string_view(content).substr(0, cut));
            for (std::size_t i = cut; i < content.size(); ++i) {
                lines.appended(content.substr(i, 1));
            }
            EXPECT_EQ(lines.size(), expected.size()) << cut;
            EXPECT_EQ(linesOneByOne(lines), expected) << cut;
            EXPECT_EQ(lines.all(), expected) << cut;
        }
    }
}

TEST(JournalLines, AFileRewrittenInPlaceIsReadAsItIsNowAndOneRenamedAwayAsItWas)
{
    TempDir dir;
    dir.write("events.txt", "first line\r\nsecond line\r\n");
    AppendFile file(dir / "events.txt");
    JournalLines lines;
    lines.adopt(file, "first line\r\nsecond line\r\n");

    // The same file, still open: its lines are read as they were journaled.
    std::filesystem::rename(dir / "events.txt", dir / "old.txt");
    dir.write("events.txt", "someone else's\r\n");
    EXPECT_EQ(lines[1], "second line");

    // Rewritten in place: no line is cut out of the middle of another.
    dir.write("old.txt", "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines.size(), 3U);
    dir.write("old.txt", "x\r\n");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines.all(), std::vector<std::string>{"x"});
    EXPECT_EQ(lines.size(), 1U);
}

TEST(JournalLines, TheJournalsFollowersReadWhatWasAppendedAndNothingAfterTheListWasEmptied)
{
    TempDir dir;
    dir.write("events.txt", "hand-made, no break");
    FakeClock clock;
    Journal journal{dir / "events.txt", clock};
    journal.load();
    journal.JournalAppend(" TCP: ", kReport);
    journal.JournalAppend(" GRF: ", kReport);
    EXPECT_EQ(journal.line(0), "hand-made, no break");
    EXPECT_EQ(journal.line(2), "09.12.25 18:30:05 GRF: 5555->E130->01->003");
    journal.clearList();
    EXPECT_EQ(journal.lineCount(), 0);
    EXPECT_EQ(journal.line(0), "");
}

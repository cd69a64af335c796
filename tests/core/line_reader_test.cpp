#include "core/line_reader.h"
#include "core/text_lines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dravnik::core;
using dravnik::testing::TempDir;

namespace {

std::vector<std::string> readAll(LineReader& reader)
{
    std::vector<std::string> lines;
    while (const auto line = reader.next()) {
        lines.emplace_back(*line);
        EXPECT_EQ(reader.lineNumber(), static_cast<long long>(lines.size()));
    }
    return lines;
}

} // namespace

// Whatever the buffer size (down to the longest line), the lines are those
// the journal list sees, also where a CR LF pair or a line falls across the
// end of the buffer.
TEST(LineReader, SplitsAsTheJournalListDoesAtEveryBufferSize)
{
    const std::string texts[] = {
        "09.12.25 18:30:05 TCP: 5555->E130->01->003\r\n09.12.25 18:30:06 TCP: 5555->R130->01->003\r\n\r\n",
        "abcd\r\nefgh\r\n\r\nijkl\r",
        std::string("abcd\r\nab\rd\r\nab\nd\r\nefgh\r\nab\0d\r\n", 30), // breaks inside lines as long as the last
        "a\r\nbb\rccc\ndddd\r\r\n\n\ne",
        "no break at the end",
        "\r\n",
        "",
        "\r\r\r",
        "ab\r\ncd\r\nef\r\ngh\r\n",
    };
    TempDir dir;
    for (const std::string& text : texts) {
        dir.write("lines.txt", text);
        std::size_t longest = 0;
        for (const std::string& line : splitLines(text)) {
            longest = std::max(longest, line.size());
        }
        for (const std::size_t size : {4, 5, 6, 7, 8, 9, 13, 64, 1 << 20}) {
            if (size < longest) {
                continue;
            }
            LineReader reader(dir / "lines.txt", size);
            EXPECT_EQ(readAll(reader), splitLines(text)) << "buffer " << size << " text " << text;
        }
    }
}

TEST(LineReader, ALineLongerThanTheBufferComesOnceAsOnePiece)
{
    TempDir dir;
    dir.write("lines.txt", "short\r\n" + std::string(100, 'x') + "\r\nafter\r\n" + std::string(20, '\0'));
    LineReader reader(dir / "lines.txt", 16);
    const std::vector<std::string> expected = {"short", std::string(16, 'x'), "after", std::string(16, '\0')};
    EXPECT_EQ(readAll(reader), expected);
}

TEST(LineReader, AMissingFileOrAFolderIsAFileError)
{
    TempDir dir;
    EXPECT_THROW(LineReader(dir / "missing.txt"), FileError);
    EXPECT_THROW(LineReader(dir.path()), FileError);
}

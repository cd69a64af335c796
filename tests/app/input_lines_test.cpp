#include "app/input_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dravnik::app::InputLines;

namespace {

// The lines and drops of the reads, in order; a drop shows as "<too long>".
std::vector<std::string> cut(const std::vector<std::string>& reads)
{
    InputLines lines;
    std::vector<std::string> seen;
    for (const std::string& read : reads) {
        lines.feed(
            read, [&](std::string_view line) { seen.emplace_back(line); }, [&] { seen.emplace_back("<too long>"); });
    }
    return seen;
}

const std::string kLong(InputLines::kMaxLineLength + 1, 'A');

} // namespace

TEST(InputLines, AnOverLongLineIsDroppedWholeAndToldOnce)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"lines in one read and split over reads", {"get A\nclick", " B\n", "quit"}, {"get A", "click B"}},
        {"a line of the largest length is taken", {std::string(InputLines::kMaxLineLength, 'x') + "\n"},
         {std::string(InputLines::kMaxLineLength, 'x')}},
        {"too long within one read", {kLong + "click ButtonConnect\nget A\n"}, {"<too long>", "get A"}},
        {"its tail in later reads is no command", {kLong, "AAAA", "click ButtonConnect", "\nget A\n"},
         {"<too long>", "get A"}},
        {"grown too long over reads", {"click ", kLong, "\nget A\n"}, {"<too long>", "get A"}},
        {"two in a row, each told", {kLong + "\n" + kLong + "\n"}, {"<too long>", "<too long>"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut(c.reads), c.seen) << c.what;
    }
}

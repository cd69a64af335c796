// Any journal file, hand-edited or damaged, through the history reader: its
// lines are those the journal list sees whatever the buffer size, and a
// search finds and skips only what is there.
#include "core/history_search.h"
#include "core/line_reader.h"
#include "core/text_lines.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace dravnik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const testing::TempDir dir;
    dir.write("events.txt", text);

    // The first byte chooses a buffer no shorter than the longest line.
    const std::vector<std::string> expected = core::splitLines(text);
    std::size_t longest = 1;
    for (const std::string& line : expected) {
        longest = std::max(longest, line.size());
    }
    core::LineReader reader(dir / "events.txt", longest + data[0] % 16);
    std::size_t count = 0;
    while (const auto line = reader.next()) {
        if (count >= expected.size() || *line != expected[count]) {
            __builtin_trap();
        }
        ++count;
    }
    if (count != expected.size()) {
        __builtin_trap();
    }

    const std::size_t lines = std::count_if(expected.begin(), expected.end(), [](const std::string& l) { return !l.empty(); });
    long long found = 0;
    const core::HistorySummary summary = core::searchHistory(dir.path(), {}, [&](const core::HistoryEvent& event) {
        if (!core::parseJournalLine(event.journalLine) ||
            std::find(expected.begin(), expected.end(), event.journalLine) == expected.end()) {
            __builtin_trap();
        }
        ++found;
    });
    if (found != summary.found || static_cast<std::size_t>(summary.found + summary.damaged) != lines) {
        __builtin_trap();
    }
    return 0;
}

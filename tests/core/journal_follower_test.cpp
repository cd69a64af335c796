#include "core/journal_follower.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace dravnik::core;
using dravnik::testing::FakeClock;
using dravnik::testing::TempDir;

namespace {

class JournalFollowerTest : public ::testing::Test {
protected:
    void load(const std::string& content)
    {
        dir.write("events.txt", content);
        journal.load();
    }

    TempDir dir;
    FakeClock clock;
    Journal journal{dir / "events.txt", clock};
    JournalFollower follower{journal};
};

} // namespace

TEST_F(JournalFollowerTest, HandsOverLinesFromTheCursorAndStartsAgainAfterTheJournalWasEmptied)
{
    load("a\r\nb\r\nc\r\n");
    follower.setCursor(1);
    EXPECT_TRUE(follower.pending());
    ASSERT_EQ(follower.available(), 2);
    EXPECT_EQ(follower.line(), "b");
    EXPECT_EQ(follower.line(1), "c");
    follower.advance();
    follower.advance();
    EXPECT_FALSE(follower.pending());
    EXPECT_FALSE(follower.restartIfEmptied());

    journal.clearList(); // Escape: the list is empty until the next append reloads the file
    EXPECT_TRUE(follower.pending());
    EXPECT_EQ(follower.available(), 0);
    EXPECT_TRUE(follower.restartIfEmptied());
    EXPECT_EQ(follower.cursor(), 0);
    EXPECT_FALSE(follower.pending());
}

TEST_F(JournalFollowerTest, ResumesAfterTheMarkedLineOnlyWhileTheJournalStillHoldsItThere)
{
    load("a\r\nb\r\nc\r\n");
    follower.setCursor(2);
    const FollowerMark mark = follower.mark();
    EXPECT_EQ(mark, (FollowerMark{2, "b"}));

    struct Case {
        const char* journal;
        FollowerMark mark;
        int cursor;
    };
    const Case cases[] = {
        {"a\r\nb\r\nc\r\nd\r\n", mark, 2},   // grew since: go on after "b"
        {"a\r\nb\r\n", mark, 2},             // nothing new
        {"x\r\ny\r\nz\r\n", mark, 0},        // moved into history and refilled: all of it
        {"a\r\n", mark, 0},                  // shorter than the mark
        {"", mark, 0},
        {"a\r\nb\r\n", FollowerMark{}, 0},   // nothing was ever handled
        {"a\r\nb\r\n", FollowerMark{-3, ""}, 0},
    };
    for (const Case& c : cases) {
        load(c.journal);
        follower.resume(c.mark);
        EXPECT_EQ(follower.cursor(), c.cursor) << c.journal;
    }

    follower.setCursor(0);
    EXPECT_EQ(follower.mark(), FollowerMark{});
}

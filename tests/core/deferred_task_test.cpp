#include "core/deferred_task.h"
#include "core/throttled_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using dravnik::core::DeferredTask;

namespace {

// Deferred tasks wait here until the test runs them.
struct Later {
    dravnik::core::Defer defer()
    {
        return [this](int delay, std::function<void()> task) {
            delays.push_back(delay);
            tasks.push_back(std::move(task));
        };
    }
    void runAll()
    {
        auto due = std::move(tasks);
        tasks.clear();
        for (auto& task : due) {
            task();
        }
    }
    std::vector<int> delays;
    std::vector<std::function<void()>> tasks;
};

} // namespace

TEST(DeferredTask, RunsOnceForEveryAskingWhileDueAndMayAskForItselfAgain)
{
    Later later;
    int runs = 0;
    std::unique_ptr<DeferredTask> task;
    task = std::make_unique<DeferredTask>(later.defer(), 200, [&] {
        if (++runs == 1) {
            task->ask(); // a change made while it ran
        }
    });
    task->ask();
    task->ask();
    task->ask();
    EXPECT_TRUE(task->due());
    ASSERT_EQ(later.tasks.size(), 1u);
    EXPECT_EQ(later.delays, std::vector<int>{200});
    later.runAll();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(task->due());
    later.runAll();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(task->due());
}

TEST(DeferredTask, ARunStillDueWhenItIsDestroyedNeverHappens)
{
    Later later;
    int runs = 0;
    auto task = std::make_unique<DeferredTask>(later.defer(), 0, [&] { ++runs; });
    task->ask();
    task.reset();
    later.runAll();
    EXPECT_EQ(runs, 0);
}

TEST(ThrottledTask, RunsOnTheNextTurnWhenRestedAndOnceAtTheEndOfTheIntervalForAFlood)
{
    Later later;
    int runs = 0;
    dravnik::core::ThrottledTask task(later.defer(), 100, [&] { ++runs; });
    task.ask();
    task.ask();
    EXPECT_EQ(later.delays, std::vector<int>{0}) << "a single change is told at once";
    later.runAll();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(later.delays, (std::vector<int>{0, 100}));

    for (int flood = 0; flood < 50; ++flood) {
        task.ask();
    }
    later.runAll(); // the interval ends
    EXPECT_EQ(runs, 2) << "the flood costs one run";
    later.runAll(); // and a quiet interval after it
    EXPECT_EQ(runs, 2);
    task.setInterval(500); // a longer queue: told less often
    task.ask();
    EXPECT_EQ(later.delays.back(), 0) << "rested again: at once";
    later.runAll();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(later.delays.back(), 500);
}

TEST(ThrottledTask, ARunStillDueWhenItIsDestroyedNeverHappens)
{
    Later later;
    int runs = 0;
    {
        dravnik::core::ThrottledTask task(later.defer(), 100, [&] { ++runs; });
        task.ask();
    }
    later.runAll();
    EXPECT_EQ(runs, 0);
}

/*
 * Checks how RunInShares splits an item count into contiguous runs, which threads those runs use,
 * how a failure travels back to the caller, and how ThreadsFor picks a thread count. The work
 * callbacks record what they were given, and the assertions read the records after RunInShares has
 * returned, so the tests rely on every run having ended by then.
 */
#include "platform/work_shares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/processor.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::RunInShares;
using QV::Platform::ThreadsFor;

struct ShareRun {
    std::size_t first;
    std::size_t last;
    std::size_t share;
    std::thread::id thread;
};

TEST(WorkShares, EveryItemIsDoneOnceAsTheSerialLoopWouldInNumberedRunsOnTheirOwnThreads)
{
    // `runs` is the number of runs expected, often below `shares`: 7 items in 8 shares give 7
    // runs, as no run may be empty. With 9 items and align 4, runs can start only at 0, 4 and 8,
    // so 8 shares shrink to 3. Zero shares count as one.
    struct Case {
        std::size_t count, shares, align, runs;
    } const cases[] = {
        {1000, 4, 1, 4}, {1000, 3, 4, 3}, {7, 8, 1, 7}, {10, 3, 4, 3}, {9, 8, 4, 3}, {1, 8, 1, 1}, {5, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.shares << " shares, align " << c.align);
        std::vector<uint64_t> serial(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            serial[i] = i * 2654435761u % 1000003;
        std::vector<uint64_t> shared(c.count);
        // Atomic, so that an item handed to two runs by mistake is counted twice and not lost in a
        // race.
        std::vector<std::atomic<int>> visits(c.count);
        std::mutex guard;
        std::vector<ShareRun> runs;
        RunInShares(
            c.count, c.shares,
            [&](std::size_t first, std::size_t last, std::size_t share) {
                for (std::size_t i = first; i < last; ++i) {
                    shared[i] = i * 2654435761u % 1000003;
                    ++visits[i];
                }
                // Runs on several threads append to one vector, so the push needs the lock; the
                // item writes above need none while the ranges are disjoint.
                const std::lock_guard lock(guard);
                runs.push_back({first, last, share, std::this_thread::get_id()});
            },
            c.align);
        EXPECT_EQ(shared, serial);
        EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](const std::atomic<int>& v) { return v == 1; }));
        ASSERT_EQ(runs.size(), c.runs);
        // Runs are recorded in the order they finish, which varies; sorted by first item, the
        // position must equal the share number.
        std::sort(runs.begin(), runs.end(), [](const ShareRun& a, const ShareRun& b) { return a.first < b.first; });
        for (std::size_t r = 0; r < runs.size(); ++r) {
            EXPECT_LT(runs[r].first, runs[r].last);
            EXPECT_EQ(runs[r].first % c.align, 0u);
            EXPECT_EQ(runs[r].share, r);
            // Run 0 belongs to the calling thread, and no other run may use it.
            EXPECT_EQ(runs[r].thread == std::this_thread::get_id(), r == 0);
        }
    }
}
QV_TEST_STARTS_THREADS(WorkShares, EveryItemIsDoneOnceAsTheSerialLoopWouldInNumberedRunsOnTheirOwnThreads);

TEST(WorkShares, NoItemsRunNothingAndOneItemRunsOnTheCaller)
{
    int calls = 0;
    RunInShares(0, 4, [&](std::size_t, std::size_t, std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);

    std::vector<ShareRun> runs;
    RunInShares(1, 4, [&](std::size_t first, std::size_t last, std::size_t share) {
        runs.push_back({first, last, share, std::this_thread::get_id()});
    });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_EQ(runs[0].last, 1u);
    EXPECT_EQ(runs[0].share, 0u);
    EXPECT_EQ(runs[0].thread, std::this_thread::get_id());
}

// The runs that do not fail go on only once one has failed: when the caller
// sees the failure, each of them must have ended.
TEST(WorkShares, AFailingRunsExceptionReachesTheCallerAfterEveryThreadEnded)
{
    // Run 0 fails on the caller's own thread, run 2 on another one. Four items in four shares make
    // `first` equal to the run's number.
    for (const std::size_t failing : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(testing::Message() << "run " << failing << " fails");
        std::atomic<bool> failed{false};
        std::atomic<int> ended{0};
        const auto work = [&](std::size_t first, std::size_t, std::size_t) {
            if (first == failing) {
                failed = true;
                failed.notify_all();
                throw std::bad_alloc();
            }
            // Returns at once if the flag is already set. The other three runs block here until
            // the failing one starts, so the four must really overlap; run one after another, they
            // would hang.
            failed.wait(false);
            ++ended;
        };
        EXPECT_THROW(RunInShares(4, 4, work), std::bad_alloc);
        EXPECT_EQ(ended, 3);
    }

    // Of several failures, the earliest run's is the one thrown.
    try {
        // Runs 1 and 2 both throw, in either order of time, yet "1" must arrive.
        RunInShares(3, 3, [](std::size_t first, std::size_t, std::size_t) {
            if (first > 0)
                throw std::runtime_error(std::to_string(first));
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "1");
    }
}
QV_TEST_STARTS_THREADS(WorkShares, AFailingRunsExceptionReachesTheCallerAfterEveryThreadEnded);

TEST(WorkShares, ThreadsForGivesEachThreadItsShareUpToTheUsableCores)
{
    const std::size_t most =
        std::min<std::size_t>(static_cast<std::size_t>(QV::Platform::UsableProcessorCount()), 8);
    // The second argument is the fewest items worth a thread, rounded down: 199 / 100 gives 1 and
    // 200 / 100 gives 2. No items still give 1, and a minimum of 0 acts as 1, so 5 items ask for 5
    // threads.
    EXPECT_EQ(ThreadsFor(0, 100), 1u);
    EXPECT_EQ(ThreadsFor(199, 100), 1u);
    EXPECT_EQ(ThreadsFor(200, 100), std::min<std::size_t>(2, most));
    EXPECT_EQ(ThreadsFor(1u << 30, 1), most);
    EXPECT_EQ(ThreadsFor(5, 0), std::min<std::size_t>(5, most));
}

} // namespace

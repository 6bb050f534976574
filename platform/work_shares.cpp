/*
 * Splits a range of items into block-aligned runs and carries them out on several threads, the
 * caller's included. One formula gives both the end of a run and the start of the next, so runs
 * meet without gap or overlap. What a run throws waits in that run's own slot until the threads
 * are joined.
 */
#include "platform/work_shares.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/processor.h"

namespace QV::Platform {

std::size_t ThreadsFor(std::size_t amount, std::size_t perThread)
{
    const std::size_t cores = std::min(static_cast<std::size_t>(UsableProcessorCount()), kMostShareThreads);
    return std::clamp<std::size_t>(amount / std::max<std::size_t>(perThread, 1), 1, cores);
}

void RunInShares(std::size_t count, std::size_t shares, const ShareWork& work, std::size_t align)
{
    if (count == 0)
        return;
    align = std::max<std::size_t>(align, 1);
    const std::size_t blocks = (count + align - 1) / align;
    shares = std::clamp<std::size_t>(shares, 1, blocks);
    // With 10 items, align 4 and 2 shares there are 3 blocks: start gives 0, 4 and min(10, 12) =
    // 10, so the runs are [0, 4) and [4, 10).
    const auto start = [&](std::size_t share) { return std::min(count, blocks * share / shares * align); };

    std::vector<std::exception_ptr> failures(shares);
    const auto run = [&](std::size_t share) {
        try {
            work(start(share), start(share + 1), share);
        } catch (...) {
            // An exception that left a thread's function would end the process.
            failures[share] = std::current_exception();
        }
    };
    {
        // Declared after `failures` and `run`: the threads are joined before
        // what they use goes.
        std::vector<std::jthread> threads;
        // Advances only after a thread was created, so on failure it names the first run without
        // one.
        std::size_t started = 1;
        try {
            threads.reserve(shares - 1);
            for (; started < shares; ++started)
                threads.emplace_back(run, started);
        } catch (const std::system_error&) {
            // Out of threads: the runs not started are done here.
        }
        run(0);
        for (std::size_t share = started; share < shares; ++share)
            run(share);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace QV::Platform

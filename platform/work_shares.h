// Work over many independent items shared among the cores this process may
// use: the items are split into runs, the calling thread does the first and a
// thread of its own each of the others, and the call returns once all ended.
#pragma once

#include <cstddef>
#include <functional>

namespace QV::Platform {

// The most threads one piece of work is shared among: beyond that, the
// memory and the disk rather than the cores decide.
inline constexpr std::size_t kMostShareThreads = 8;

// The work on the items [first, last), the run numbered `share` (from 0, in
// the items' order); run 0 is the one the calling thread does itself.
using ShareWork = std::function<void(std::size_t first, std::size_t last, std::size_t share)>;

// How many threads `amount` of work is worth when each should have at least
// `perThread` of it: at most one per usable core and kMostShareThreads, at
// least 1.
std::size_t ThreadsFor(std::size_t amount, std::size_t perThread);

// Splits the items [0, count) into `shares` runs of nearly equal length, each
// starting on a multiple of `align` (fewer runs when there are fewer blocks of
// `align` items; none when there are no items), and runs them: the first on
// the calling thread, the others each on a thread of its own (a thread that
// cannot be started leaves its run to the calling thread). Returns after every
// thread has been joined; an exception a run threw (the earliest run's, when
// several threw) is then thrown again here.
void RunInShares(std::size_t count, std::size_t shares, const ShareWork& work, std::size_t align = 1);

} // namespace QV::Platform

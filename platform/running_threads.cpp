/*
 * Keeps one process-wide count of worker threads, guarded by a mutex, and wakes whoever waits for
 * it to reach zero. Each start must be matched by exactly one end.
 */
#include "platform/running_threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace QV::Platform {
namespace {

struct RunningThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

// Never destroyed: a thread that outlives main still finds it at its end.
RunningThreads& Running()
{
    static auto* running = new RunningThreads;
    return *running;
}

} // namespace

void CountThreadStart()
{
    std::lock_guard lock(Running().mutex);
    ++Running().count;
}

void CountThreadEnd()
{
    RunningThreads& running = Running();
    std::lock_guard lock(running.mutex);
    if (--running.count == 0)
        running.ended.notify_all();
}

bool WaitForRunningThreads(uint32_t milliseconds)
{
    RunningThreads& running = Running();
    std::unique_lock lock(running.mutex);
    // The count is tested before any waiting, so with no threads left this returns true at once.
    return running.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return running.count == 0; });
}

} // namespace QV::Platform

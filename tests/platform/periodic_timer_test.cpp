#include "platform/periodic_timer.h"

#include <gtest/gtest.h>

#include <glib.h>

namespace {

// Runs the default main loop's iterations until `done`; each waits for the
// next source due, so a clock that ticks ends it.
template <typename Done>
void IterateUntil(Done done)
{
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

TEST(PeriodicTimerTest, TicksUntilStoppedAlsoFromWithinATick)
{
    int ticks = 0;
    QV::Platform::PeriodicTimer* running = nullptr;
    QV::Platform::PeriodicTimer timer([&] {
        if (++ticks == 3)
            running->Stop();
    });
    running = &timer;
    EXPECT_FALSE(timer.IsRunning());
    timer.Start(1);
    EXPECT_TRUE(timer.IsRunning());
    IterateUntil([&] { return !timer.IsRunning(); });
    EXPECT_EQ(ticks, 3);

    // Started again, it ticks again.
    timer.Start(1);
    IterateUntil([&] { return ticks == 4; });
    EXPECT_TRUE(timer.IsRunning());
}

TEST(PeriodicTimerTest, AClockThatEndsLeavesNoSourceBehind)
{
    int ticks = 0;
    {
        QV::Platform::PeriodicTimer timer([&] { ++ticks; });
        timer.Start(0);
    }
    // The ended clock was due at once: had its source outlived it, it would
    // tick before this later one.
    bool later = false;
    QV::Platform::PeriodicTimer watch([&] { later = true; });
    watch.Start(10);
    IterateUntil([&] { return later; });
    EXPECT_EQ(ticks, 0);
}

} // namespace

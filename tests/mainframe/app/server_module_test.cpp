/*
 * Checks how ServerModule counts its locks and when its monitor calls the quit function: once the
 * count has fallen back to zero, but not when the module goes away with a lock still held.
 */
#include "mainframe/app/server_module.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/event.h"

namespace {

TEST(ServerModule, TheLastUnlockEndsTheLoopAfterTheTimeOut)
{
    // Declared outside the module's scope, as the monitor's function uses both by reference.
    QV::Platform::Event quit(true);
    std::atomic<int> quits{0};
    {
        ServerModule module;
        // The time-out starts at 5000, as the next test shows; zero spares this test that wait.
        module.SetTimeOut(0);
        module.StartMonitor([&] {
            ++quits;
            quit.Set();
        });
        EXPECT_EQ(module.Lock(), 1);
        EXPECT_EQ(module.Lock(), 2);
        EXPECT_EQ(module.Unlock(), 1);
        EXPECT_EQ(module.Unlock(), 0);
        ASSERT_TRUE(quit.Wait(30000));
    }
    EXPECT_EQ(quits.load(), 1);
}

TEST(ServerModule, TheWindowsLockAloneSetsTimeOutAndPauseToZero)
{
    ServerModule module;
    module.Lock();  // the window
    module.Lock();  // an automation object
    module.ReleaseWindowLock();
    EXPECT_EQ(module.GetTimeOut(), 5000u);
    EXPECT_EQ(module.GetPause(), 1000u);
    EXPECT_EQ(module.GetLockCount(), 1);

    ServerModule alone;
    alone.Lock();
    // Here 1 - 1 leaves 0 and both values drop; above, 2 - 1 leaves 1 and they keep their
    // defaults.
    alone.ReleaseWindowLock();
    EXPECT_EQ(alone.GetTimeOut(), 0u);
    EXPECT_EQ(alone.GetPause(), 0u);
    EXPECT_EQ(alone.GetLockCount(), 0);
}

TEST(ServerModule, AMonitorThatWasNeverWokenEndsWithTheModuleWithoutQuitting)
{
    std::atomic<int> quits{0};
    {
        ServerModule module;
        module.StartMonitor([&] { ++quits; });
        module.Lock();
        EXPECT_THROW(module.StartMonitor([] {}), std::logic_error);
    }
    EXPECT_EQ(quits.load(), 0);
}

} // namespace

#include "platform/change_notification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/file_fixtures.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::ChangeNotification;
using QV::Platform::Event;
using QV::Platform::WAIT_OBJECT_0;

TEST(ChangeNotification, WaitReturnsForAnEventSetFromAnotherThreadAndForAChange)
{
    QV::Test::TempFolder temp;
    ChangeNotification change;
    Event stop(true);
    Event wake(false);

    // Without a watch the wait ends only by an event, set while it sleeps.
    std::thread setter([&wake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake.Set();
    });
    EXPECT_EQ(change.Wait({&stop, &wake}), WAIT_OBJECT_0 + 1);
    setter.join();

    ASSERT_TRUE(change.Watch(QV::Platform::FileNameToWide(temp.path.string())));
    EXPECT_TRUE(change.IsWatching());
    QV::Test::WriteText(temp.path / "new.txt", "x");
    // Should the change never come, the test fails instead of waiting for ever.
    Event giveUp(true);
    Event seen(true);
    std::thread guard([&giveUp, &seen] {
        if (!seen.Wait(5000))
            giveUp.Set();
    });
    EXPECT_EQ(change.Wait({&giveUp, &wake}), WAIT_OBJECT_0 + 2);
    seen.Set();
    guard.join();

    // Events come first.
    stop.Set();
    EXPECT_EQ(change.Wait({&stop, &wake}), WAIT_OBJECT_0);

    change.Close();
    EXPECT_FALSE(change.IsWatching());
    EXPECT_EQ(change.Wait({}), QV::Platform::WAIT_FAILED);
    EXPECT_FALSE(change.Watch(L"not a path"));
}
QV_TEST_STARTS_THREADS(ChangeNotification, WaitReturnsForAnEventSetFromAnotherThreadAndForAChange);

} // namespace

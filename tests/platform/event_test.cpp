#include "platform/event.h"
#include "support/test_labels.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace QV::Platform;

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Event e(true);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, AutoResetLetsOneWaitThrough)
{
    Event e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, WaitForAnyTimesOutThenReportsFirstSignalled)
{
    Event wake(false);
    Event stop(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Event::WaitForAny({&wake, &stop}, 50), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));

    stop.Set();
    wake.Set();
    EXPECT_EQ(Event::WaitForAny({&wake, &stop}, 0), WAIT_OBJECT_0);      // lowest index wins, auto reset
    EXPECT_EQ(Event::WaitForAny({&wake, &stop}, 0), WAIT_OBJECT_0 + 1);  // manual reset stays
    EXPECT_EQ(Event::WaitForAny({&wake, &stop}, 0), WAIT_OBJECT_0 + 1);
}

// A decode checks its cancel this way every few rows: looking must not sleep.
TEST(Event, ZeroTimeOutLooksWithoutGivingTheCoreAway)
{
    Event unset(true);
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Event::WaitForAny({&unset}, 0), WAIT_TIMEOUT);
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
    EXPECT_EQ(after.ru_nvcsw, before.ru_nvcsw);
}

TEST(Event, WaitWakesWhenAnotherThreadSets)
{
    Event wake(false);
    Event stop(true);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.Set();
    });
    EXPECT_EQ(Event::WaitForAny({&wake, &stop}), WAIT_OBJECT_0 + 1);
    setter.join();
}
QV_TEST_STARTS_THREADS(Event, WaitWakesWhenAnotherThreadSets);

TEST(Event, AutoResetReleasesExactlyOneOfTwoWaiters)
{
    Event e(false);
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (e.Wait(300))
            ++released;
    };
    std::thread a(waiter), b(waiter);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
}
QV_TEST_STARTS_THREADS(Event, AutoResetReleasesExactlyOneOfTwoWaiters);

// Workers that outlived their owner's wait (a stop that timed out) may still
// wait on events, or set them, while the process exits; the exit must neither
// hang nor fail on the events' shared lock.
TEST(Event, WorkersStillUsingEventsDoNotStopTheProcessFromExiting)
{
    const auto exitWhile = [](void (*worker)()) {
        std::thread(worker).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::alarm(20);  // a hang ends the child by the alarm, not the test by its time-out
        std::exit(0);
    };
    EXPECT_EXIT(exitWhile([] { Event(true).Wait(); }), ::testing::ExitedWithCode(0), "") << "a worker waiting";
    EXPECT_EXIT(exitWhile([] {
                    for (Event flag(true);;) {
                        flag.Set();
                        flag.Reset();
                    }
                }),
                ::testing::ExitedWithCode(0), "")
        << "a worker setting an event";
}
QV_TEST_STARTS_THREADS(Event, WorkersStillUsingEventsDoNotStopTheProcessFromExiting);

} // namespace

TEST(Event, WakersHearEverySetUntilRemoved)
{
    QV::Platform::Event event(false);
    int calls = 0;
    const QV::Platform::Event::Waker waker{[](void* count) { ++*static_cast<int*>(count); }, &calls};
    event.AddWaker(&waker);
    event.Set();
    event.Set();
    EXPECT_EQ(calls, 2);
    event.RemoveWaker(&waker);
    event.Set();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(event.Wait(0));
}

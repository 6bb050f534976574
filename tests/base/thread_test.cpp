#include "base/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "base/process_globals.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using Clock = std::chrono::steady_clock;

// Runs until its stop flag or the shared stop event is set.
class WaitingThread : public Thread {
public:
    explicit WaitingThread(std::atomic<bool>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~WaitingThread() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }

    Clock::time_point runStarted;
    std::atomic<bool> running{false};

protected:
    void Run() override
    {
        runStarted = Clock::now();
        running = true;
        while (!IsStopRequested() && !g_StopEvent.Wait(5)) {
        }
    }

private:
    std::atomic<bool>* m_destroyed;
};

QV_SUITE_STARTS_THREADS(Thread);

TEST(Thread, RunStartsNoEarlierThan100MsAfterStart)
{
    RefPtr<WaitingThread> thread(new RefObj<WaitingThread>());
    const auto started = Clock::now();
    thread->Start();
    EXPECT_FALSE(thread->WaitForEnd(0));
    thread->RequestStop();
    ASSERT_TRUE(thread->WaitForEnd(5000));
    EXPECT_GE(thread->runStarted - started, std::chrono::milliseconds(100));
}

TEST(Thread, StopFlagEndsRun)
{
    RefPtr<WaitingThread> thread(new RefObj<WaitingThread>());
    thread->Start();
    // A loaded machine may start the run late: wait for it rather than for a fixed time.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!thread->running && Clock::now() < deadline)
        EXPECT_FALSE(thread->WaitForEnd(10));
    EXPECT_TRUE(thread->running);
    thread->RequestStop();
    EXPECT_TRUE(thread->WaitForEnd(5000));
}

TEST(Thread, SharedStopEventEndsEveryRun)
{
    RefPtr<WaitingThread> first(new RefObj<WaitingThread>());
    RefPtr<WaitingThread> second(new RefObj<WaitingThread>());
    first->Start();
    second->Start();
    g_StopEvent.Set();
    EXPECT_TRUE(first->WaitForEnd(5000));
    EXPECT_TRUE(second->WaitForEnd(5000));
    EXPECT_FALSE(first->IsStopRequested());
    g_StopEvent.Reset();
}

TEST(Thread, OwnerMayDropAThreadThatIsStillRunning)
{
    std::atomic<bool> destroyed{false};
    RefPtr<WaitingThread> thread(new RefObj<WaitingThread>(&destroyed));
    WaitingThread* raw = thread.get();
    raw->AddRef();  // the test's own look at the object after the owner let go
    thread->Start();
    EXPECT_FALSE(thread->WaitForEnd(10));  // a stop that "timed out"
    thread.Release();
    EXPECT_FALSE(destroyed);  // the running thread keeps it alive
    raw->RequestStop();
    EXPECT_TRUE(raw->WaitForEnd(5000));
    raw->Release();
    // The last reference goes on whichever thread ends last; give the worker its moment.
    for (int i = 0; i < 500 && !destroyed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(destroyed);
}

TEST(Thread, NeverStartedEndsAtOnceAndStartsOnlyOnce)
{
    RefPtr<WaitingThread> thread(new RefObj<WaitingThread>());
    EXPECT_TRUE(thread->WaitForEnd(0));
    thread->RequestStop();
    thread->Start();
    EXPECT_THROW(thread->Start(), std::logic_error);
    EXPECT_TRUE(thread->WaitForEnd(5000));
}


// Lets out what it is given to throw.
template <class Throw>
class ThrowingThread : public Thread {
protected:
    void Run() override { Throw{}(); }
};

struct ThrowsStandard {
    void operator()() const { throw std::runtime_error("directory read failed"); }
};
struct ThrowsOther {
    void operator()() const { throw 42; }
};

TEST(Thread, WhatRunLetsOutEndsTheThreadNotTheProcess)
{
    RefPtr<ThrowingThread<ThrowsStandard>> standard(new RefObj<ThrowingThread<ThrowsStandard>>());
    RefPtr<ThrowingThread<ThrowsOther>> other(new RefObj<ThrowingThread<ThrowsOther>>());
    standard->Start();
    other->Start();
    EXPECT_TRUE(standard->WaitForEnd(60000));
    EXPECT_TRUE(other->WaitForEnd(60000));
}

} // namespace

/*
 * Runs the real decoding thread against a coupling that collects what it posts, and steers it from
 * outside. The g_OnPictureRead hook decides how each read ends, a Gate holds a decode at a known
 * point, and a FakeClock lets a slide-show delay pass without real waiting. A test starts the
 * worker, sends requests, waits for a number of posts, then takes and checks them. The last test
 * loads files directly, without a thread.
 */
#include "browser/decode_and_scale_thread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "support/test_labels.h"
#include "tests/browser/image_state_fixture.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// A clock that moves only when the worker sleeps or a decode says so.
class FakeClock final : public DecodeAndScaleThread::Clock {
public:
    explicit FakeClock(DWORD start) : m_now(start) {}
    DWORD Now() override { return m_now; }
    // Returns at once: the time jumps ahead and the hook sees the new time. It runs on the
    // sleeping thread, so a test can act as if in the middle of a wait.
    void Sleep(DWORD milliseconds) override
    {
        m_now += milliseconds;
        if (onSleep)
            onSleep(m_now.load());
    }
    void Advance(DWORD milliseconds) { m_now += milliseconds; }
    // Not guarded by a lock, so it is set before the worker starts.
    std::function<void(DWORD now)> onSleep;

private:
    // Atomic because the test and the worker both use the clock. Adding wraps at 32 bits, as a
    // tick count does.
    std::atomic<DWORD> m_now;
};

class DecodeAndScaleThreadTest : public fx::ImageStateFixture {
protected:
    // Runs before the members and the base class are destroyed, so the worker ends while the
    // coupling, the registry and the loading flag it was given still exist.
    ~DecodeAndScaleThreadTest() override { StopWorker(); }

    // The clock and the coupling's pointer are set before Start, so the new thread never runs
    // without them.
    void StartWorker(DecodeAndScaleThread::Clock* clock = nullptr)
    {
        worker = new RefObj<DecodeAndScaleThread>(coupling, *registry, loading);
        if (clock != nullptr)
            worker->SetClock(*clock);
        coupling.worker = worker.get();
        worker->Start();
    }
    // Can be called again: a test may stop its worker early, and the destructor then finds nothing
    // to do. The thread must have ended before the coupling forgets it and the reference is
    // dropped. Results nobody took are thrown away, so that the next case starts with none.
    void StopWorker()
    {
        if (worker.IsNull())
            return;
        worker->Stop();
        EXPECT_TRUE(worker->WaitForEnd(30000));
        coupling.worker = nullptr;
        worker.Release();
        coupling.TakePosted();
    }
    // Sends the request by way of the coupling, as the program's own code does, and keeps a
    // reference for the caller. With wait set, the result is subject to the slide-show delay.
    RefPtr<CImageLoad> Request(const std::wstring& path, bool wait)
    {
        RefPtr<CImageLoad> request(new RefObj<CImageLoad>(path, true, false, 0, 0, 1, wait));
        coupling.DecodeAndScale(request.get());
        return request;
    }

    // Declared before the worker, and so destroyed after it.
    std::atomic<bool> loading{false};
    RefPtr<DecodeAndScaleThread> worker;
};

QV_SUITE_STARTS_THREADS(DecodeAndScaleThreadTest);

// A gate the test opens; the worker's decode waits at it (generous limit).
class Gate {
public:
    // A gate stays open, so a later read, such as the second try by signature, passes straight
    // through.
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Arrive()
    {
        {
            std::lock_guard lock(m_mutex);
            m_arrived = true;
        }
        m_changed.notify_all();
    }
    // The condition is checked before waiting, so an Open that came first is not missed. After 30
    // seconds it gives false instead of hanging the test.
    bool WaitOpen()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_open; });
    }
    bool WaitArrived()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_arrived; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_arrived = false;
};

TEST_F(DecodeAndScaleThreadTest, OfThreeQuickRequestsOnlyTheRunningOneAndTheThirdAreDecoded)
{
    const std::wstring first = AddPicture("first.jpg", 0x11);
    const std::wstring second = AddPicture("second.jpg", 0x22);
    const std::wstring third = AddPicture("third.jpg", 0x33);
    Gate gate;
    // The hook runs on the worker's thread while the test reads the list on its own.
    std::mutex readLock;
    std::vector<std::string> reads;
    fx::g_OnPictureRead = [&](const std::string& text, IStatus& status) {
        {
            std::lock_guard lock(readLock);
            reads.push_back(text);
        }
        // The read text carries the picture's value in decimal: 0x11 appears as 17, 0x22 as 34 and
        // 0x33 as 51.
        if (text.find(" 17") == std::string::npos)
            return true;
        // The first file is large: its decode runs until the test has sent
        // the other two requests, and then gives up as a loader does.
        gate.Arrive();
        gate.WaitOpen();
        return !status.IsCancelled();
    };
    StartWorker();
    Request(first, false);
    // The first decode must be under way before the others are sent; otherwise it could be
    // replaced while still waiting, and there would be only one post.
    ASSERT_TRUE(gate.WaitArrived());
    EXPECT_TRUE(loading) << "the loading flag is set while the worker decodes";
    Request(second, false);
    Request(third, false);
    gate.Open();
    // Three requests give two posts: the running one, cancelled by its successors, and the third.
    // The second was replaced before the worker reached it.
    ASSERT_TRUE(coupling.WaitForPosts(2));
    const auto posted = coupling.TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0]->m_path, first);
    EXPECT_TRUE(posted[0]->m_cancelled);
    EXPECT_FALSE(posted[0]->IsLoaded());
    EXPECT_EQ(posted[1]->m_path, third);
    EXPECT_FALSE(posted[1]->m_cancelled);
    EXPECT_EQ(posted[1]->m_image.GetFirstPage().GetRow(0)[0], 0x33);
    std::lock_guard lock(readLock);
    // A failed read is tried again by the file's signature; the second file
    // is never read at all.
    for (const std::string& read : reads)
        EXPECT_EQ(read.find(" 34"), std::string::npos) << read;
    EXPECT_NE(reads.back().find(" 51"), std::string::npos);
    EXPECT_EQ(coupling.CallsStartingWith("SetStatusText").back(), "SetStatusText Loading third.jpg");
}

TEST_F(DecodeAndScaleThreadTest, ALoaderThatThrowsGivesAResultWithoutPagesAndTheWorkerGoesOn)
{
    const std::wstring bad = AddPicture("bad.jpg", 0x11);
    const std::wstring good = AddPicture("good.jpg", 0x22);
    fx::g_OnPictureRead = [](const std::string& text, IStatus&) -> bool {
        if (text.find(" 17") != std::string::npos)
            throw invalid_file("a loader that throws");
        return true;
    };
    StartWorker();
    Request(bad, false);
    ASSERT_TRUE(coupling.WaitForPosts(1));
    // Sent only after the first result is posted, so that it cannot cancel the failing load. The
    // count of posts includes those not yet taken, hence 2.
    Request(good, false);
    ASSERT_TRUE(coupling.WaitForPosts(2));
    const auto posted = coupling.TakePosted();
    EXPECT_FALSE(posted[0]->IsLoaded());
    // A failed load and a cancelled one are different results: this one is without pages but not
    // cancelled.
    EXPECT_FALSE(posted[0]->m_cancelled);
    EXPECT_TRUE(posted[1]->IsLoaded());
}

TEST_F(DecodeAndScaleThreadTest, ASlideShowResultIsHeldBackUntilTheDelayHasPassed)
{
    struct Case {
        const char* name;
        LONG delaySeconds;
        DWORD decodeMilliseconds;
        bool loads;
        bool wait;
        DWORD start;
        // Counted from the start of the request, not from the end of the decode: with a delay of 5
        // s, a decode of 2000 ms is posted at 5000 and one of 7000 ms at 7000.
        DWORD postedAfter;
    };
    const Case cases[] = {
        {"a 2 s decode waits to 5 s", 5, 2000, true, true, 1000, 5000},
        {"a 7 s decode is posted at once", 5, 7000, true, true, 1000, 7000},
        {"a failure is posted at once", 5, 2000, false, true, 1000, 2000},
        {"a delay of 0 waits for nothing", 0, 2000, true, true, 1000, 2000},
        {"a request without the wait flag", 5, 2000, true, false, 1000, 2000},
        {"across the tick count's wrap", 5, 2000, true, true, 0xFFFFF000u, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Delay = c.delaySeconds; });
        FakeClock clock(c.start);
        coupling.clock = [&clock] { return clock.Now(); };
        bool decoded = false;
        fx::g_OnPictureRead = [&](const std::string&, IStatus&) {
            // A failed read is tried again by signature: the time passes once.
            if (!std::exchange(decoded, true))
                clock.Advance(c.decodeMilliseconds);
            return c.loads;
        };
        // Each case has its own worker, because each has its own clock and starting time.
        StartWorker(&clock);
        Request(AddPicture("slide.jpg"), c.wait);
        ASSERT_TRUE(coupling.WaitForPosts(1));
        const DWORD posted = coupling.PostTimes().back();
        const auto results = coupling.TakePosted();
        EXPECT_EQ(results[0]->IsLoaded(), c.loads);
        EXPECT_FALSE(results[0]->m_cancelled);
        // The unsigned difference holds across the wrap: 0xFFFFF000 is 4096 below the wrap, so
        // 5000 ms later the clock reads 904, and 904 minus the start is again 5000.
        EXPECT_EQ(static_cast<DWORD>(posted - c.start), c.postedAfter);
        // The worker reads the clock of this pass, so it ends before the clock does.
        StopWorker();
    }
}

TEST_F(DecodeAndScaleThreadTest, ACancelOrAStopDuringTheDelayIsSeenWithinOnePoll)
{
    // The user stops the show, the window closes, or the process stops: each
    // ends the wait, which otherwise keeps a closing window up for the delay.
    const struct {
        const char* name;
        std::function<void(DecodeAndScaleThread&)> stop;
    } cases[] = {
        {"pending flag", [](DecodeAndScaleThread& w) { w.SetPendingFlag(); }},
        {"worker stop", [](DecodeAndScaleThread& w) { w.Stop(); }},
        {"process stop event", [](DecodeAndScaleThread&) { g_StopEvent.Set(); }},
    };
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Delay = 5; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock(0);
        // The worker stops before the clock it reads goes, however the test ends.
        struct AtEnd {
            std::function<void()> run;
            // Being declared after the clock, this object is destroyed first, also when an
            // assertion leaves the test early. The stop event is global and must be reset, or the
            // next worker would end as soon as it started.
            ~AtEnd() { run(); }
        } stopFirst{[this] {
            StopWorker();
            g_StopEvent.Reset();
        }};
        coupling.clock = [&clock] { return clock.Now(); };
        DWORD stoppedAt = 0;
        clock.onSleep = [&](DWORD now) {
            // 3 s into the wait, between two polls.
            if (stoppedAt == 0 && now >= 3050) {
                stoppedAt = now;
                c.stop(*worker);
            }
        };
        StartWorker(&clock);
        Request(AddPicture("slide.jpg"), true);
        ASSERT_TRUE(coupling.WaitForPosts(1));
        const auto results = coupling.TakePosted();
        // The pending flag and a stop of the worker cancel the result; the process stop event ends
        // the wait but leaves the result uncancelled.
        EXPECT_EQ(results[0]->m_cancelled, c.name != std::string("process stop event"));
        const DWORD posted = coupling.PostTimes().back();
        EXPECT_GE(posted, stoppedAt);
        // The wait may notice the stop at its next look, so one poll interval is the longest it
        // may take.
        EXPECT_LE(posted - stoppedAt, DecodeAndScaleThread::kDelayPoll);
    }
}

TEST_F(DecodeAndScaleThreadTest, StoppingTheShowDuringALoadDropsItsResult)
{
    SetFolder({AddPicture("a.jpg", 0x11), AddPicture("b.jpg", 0x22)});
    Gate gate;
    fx::g_OnPictureRead = [&](const std::string&, IStatus& status) {
        gate.Arrive();
        gate.WaitOpen();
        return !status.IsCancelled();
    };
    StartWorker();
    coupling.focusItem = 0;
    state.StartSlideShow();
    // The show is stopped only when the decode is known to be running, so the load is already past
    // the point where it could simply be skipped.
    ASSERT_TRUE(gate.WaitArrived());
    state.StopSlideShow();
    gate.Open();
    ASSERT_TRUE(coupling.WaitForPosts(1));
    for (const RefPtr<CImageLoad>& result : coupling.TakePosted()) {
        EXPECT_TRUE(result->m_cancelled);
        // The cancelled result is still posted and handed over; the state must ignore it and keep
        // no pages, no show list and no position.
        state.OnImageLoaded(*result);
    }
    EXPECT_TRUE(state.GetImage().Pages.empty());
    EXPECT_TRUE(state.GetShowList().empty());
    EXPECT_EQ(state.GetListPosition(), -1);
}

TEST_F(DecodeAndScaleThreadTest, StepsThroughTheWorkerShowEveryImageOfTheFolder)
{
    SetFolder({AddPicture("a.jpg", 0x11), AddPicture("b.jpg", 0x22)});
    StartWorker();
    coupling.focusItem = 0;
    // From item 0 the first step shows item 1, and the second wraps round to item 0.
    for (const int expected : {1, 0}) {
        state.ShowNext();
        ASSERT_TRUE(coupling.WaitForPosts(1));
        for (const RefPtr<CImageLoad>& result : coupling.TakePosted())
            state.OnImageLoaded(*result);
        EXPECT_EQ(state.GetFilePath(), coupling.itemPaths[expected]);
        // The test moves the focus to the shown image itself, so that the next step starts from
        // there.
        coupling.focusItem = expected;
    }
}

TEST_F(DecodeAndScaleThreadTest, TheProcessStopEventEndsTheWorker)
{
    StartWorker();
    g_StopEvent.Set();
    const bool ended = worker->WaitForEnd(30000);
    // Reset before the check, so that the global event does not stay set for later tests.
    g_StopEvent.Reset();
    EXPECT_TRUE(ended);
}

TEST(CImageLoadTest, OnlyRegularFilesAreRead)
{
    fx::TempFolder temp;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    const auto registry = fx::MakeSteerableRegistry();
    CLoadAny loader(*registry);
    fx::TestPicture{}.WriteTo(temp.path / "picture.jpg");
    // Opening a pipe that has no writer for reading would normally block, so the loader must turn
    // it down by its type. All the names end in .jpg, so the extension cannot decide.
    ASSERT_EQ(::mkfifo(temp.Native("pipe.jpg").c_str(), 0600), 0);
    std::filesystem::create_directory(temp.path / "folder.jpg");
    struct Case {
        const char* name;
        bool loads;
    };
    for (const Case c : {Case{"picture.jpg", true}, Case{"pipe.jpg", false}, Case{"folder.jpg", false},
                         Case{"missing.jpg", false}}) {
        SCOPED_TRACE(c.name);
        CImageLoad request(temp.Wide(c.name), false, false, 0, 0, 0, false);
        request.AddRef();  // a local object: no reference may delete it
        EXPECT_EQ(request.Load(loader, g_NullStatus), c.loads);
        EXPECT_EQ(request.IsLoaded(), c.loads);
    }
}

} // namespace

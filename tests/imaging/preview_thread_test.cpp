#include "imaging/preview_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/test_labels.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
using namespace std::chrono_literals;

// Long enough for any step on a loaded machine; it only turns a hang into a
// failure.
constexpr auto kWaitLimit = 30s;

// A settings page with a fake preview operation: it makes a page of the
// chosen size, can be held at its start, and can run row by row asking for
// cancellation, as the filters do.
class FakePage {
public:
    // What the next operations do.
    SIZE resultSize{40, 20};
    bool succeed = true;
    int rows = 0;  // rows that ask IsCancelled; 0: none, kUntilCancelled: no end
    bool holdFirst = false;
    static constexpr int kUntilCancelled = -1;

    // What they did.
    int renders = 0;
    int invalidations = 0;
    int lastCancelledRow = -1;  // the row at which the last render saw cancel
    CPreviewThreadBase* worker = nullptr;  // when set, what each invalidation's result answers:
    std::vector<uint64_t> answered;

    bool PreviewOperation(const Image&, Image& result, IStatus& status)
    {
        std::unique_lock lock(m_mutex);
        const int render = ++renders;
        m_changed.notify_all();
        if (render == 1 && holdFirst)
            m_changed.wait(lock, [this] { return !holdFirst; });
        const int rowCount = rows;
        lock.unlock();
        for (int y = 0; rowCount == kUntilCancelled || y < rowCount; ++y) {
            if (status.IsCancelled()) {
                std::lock_guard guard(m_mutex);
                lastCancelledRow = y;
                return false;
            }
            std::this_thread::yield();
        }
        std::lock_guard guard(m_mutex);
        if (succeed)
            result.Create(resultSize.cx, resultSize.cy, PixelFormat24);
        return succeed;
    }
    void InvalidatePreview()
    {
        std::lock_guard guard(m_mutex);
        ++invalidations;
        if (worker != nullptr)
            answered.push_back(worker->GetAnsweredWakeCount());
        m_changed.notify_all();
    }

    // Waits for the condition, read under the page's lock.
    template <typename Condition>
    bool WaitFor(Condition condition)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kWaitLimit, [&] { return condition(*this); });
    }
    void Release()
    {
        std::lock_guard guard(m_mutex);
        holdFirst = false;
        m_changed.notify_all();
    }
    template <typename Value>
    Value Read(Value FakePage::*member)
    {
        std::lock_guard guard(m_mutex);
        return this->*member;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

Image Picture(int width, int height)
{
    Image image;
    image.Create(width, height, PixelFormat24);
    return image;
}

// A render with nothing to do calls nothing of its page: the worker's count
// of renders is the only sign that it looked at a wake.
bool WaitForRenders(const CPreviewThreadBase& worker, uint64_t count)
{
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (worker.GetRenderCount() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

SIZE SizeOf(const Image& image)
{
    const RECT bounds = image.GetBoundingRect();
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// Starts the worker and waits until its first render is held inside the page.
bool StartHoldingTheFirstRender(CPreviewThread<FakePage>& worker, FakePage& page)
{
    page.holdFirst = true;
    page.worker = &worker;
    worker.Start(SIZE{100, 100}, Picture(8, 8));
    return page.WaitFor([](FakePage& p) { return p.renders == 1; });
}

using CPreviewThreadTest = Test::HeapBalanced;
QV_SUITE_STARTS_THREADS(CPreviewThreadTest);

TEST_F(CPreviewThreadTest, WakesDuringARenderCollapseIntoOneMoreRender)
{
    FakePage page;
    {
        CPreviewThread<FakePage> worker(&page);
        ASSERT_TRUE(StartHoldingTheFirstRender(worker, page));
        for (int i = 0; i < 50; ++i)
            worker.Wake();
        const uint64_t collapsed = worker.GetWakeCount();
        page.Release();
        ASSERT_TRUE(page.WaitFor([&](FakePage& p) { return !p.answered.empty() && p.answered.back() == collapsed; }));
        // Nothing is pending any more: the next wake's render is the next
        // render, and the only one it brings.
        worker.Wake();
        const uint64_t next = worker.GetWakeCount();
        ASSERT_TRUE(page.WaitFor([&](FakePage& p) { return p.answered.back() == next; }));
        // The first render, the one that answered the fifty, and this one.
        EXPECT_EQ(page.Read(&FakePage::renders), 3);
        worker.Stop();
        // The stop's own wake gives at most one last render: none when the
        // worker had yet to come back to its wait.
        EXPECT_LE(page.Read(&FakePage::renders), 4);
        EXPECT_FALSE(worker.IsRunning());
    }
}

// A change woken while a render runs is answered by the render after it,
// not by the running one, which may have copied the settings before it.
TEST_F(CPreviewThreadTest, AResultAnswersOnlyTheWakesMadeBeforeItsRenderBegan)
{
    FakePage page;
    {
        CPreviewThread<FakePage> worker(&page);
        ASSERT_TRUE(StartHoldingTheFirstRender(worker, page));
        const uint64_t opening = worker.GetWakeCount();
        worker.Wake();
        const uint64_t change = worker.GetWakeCount();
        ASSERT_GT(change, opening);
        page.Release();
        ASSERT_TRUE(page.WaitFor([&](FakePage& p) { return !p.answered.empty() && p.answered.back() == change; }));
        EXPECT_EQ(page.Read(&FakePage::answered).front(), opening);
        EXPECT_EQ(page.Read(&FakePage::renders), 2);
    }
}

TEST_F(CPreviewThreadTest, AStopDuringARenderIsSeenAsCancelAndKeepsThePreviousPreview)
{
    FakePage page;
    {
        CPreviewThread<FakePage> worker(&page);
        worker.Start(SIZE{100, 100}, Picture(8, 8));
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.invalidations >= 1; }));
        EXPECT_EQ(SizeOf(worker.GetResult()).cx, 40);

        page.WaitFor([](FakePage& p) {
            p.rows = FakePage::kUntilCancelled;
            p.resultSize = SIZE{10, 10};
            return true;
        });
        worker.Wake();
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.renders == 2; }));
        // The render ends only when it sees the cancel: had Stop not set
        // it, Stop would not return.
        worker.Stop();
        // The running render ended at its next row; the flag, looked at
        // before each wait, then ended the thread without another render.
        EXPECT_EQ(page.Read(&FakePage::renders), 2);
        EXPECT_GE(page.Read(&FakePage::lastCancelledRow), 0);  // it saw the cancel
        EXPECT_TRUE(worker.IsCancelled());
        // Neither cancelled render replaced the preview.
        EXPECT_EQ(SizeOf(worker.GetResult()).cx, 40);
    }
}

TEST_F(CPreviewThreadTest, TheResultIsShrunkIntoThePreviewSizeKeepingItsProportions)
{
    struct Case {
        SIZE result;
        SIZE expected;
    };
    const Case cases[] = {
        {{400, 200}, {100, 50}},  // wider than the preview
        {{50, 300}, {17, 100}},   // taller
        {{60, 30}, {60, 30}},     // smaller: shown at its own size
        {{100, 100}, {100, 100}}, // exactly the preview's size
    };
    for (const Case& c : cases) {
        FakePage page;
        page.resultSize = c.result;
        CPreviewThread<FakePage> worker(&page);
        worker.Start(SIZE{100, 100}, Picture(8, 8));
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.invalidations >= 1; }));
        const SIZE shown = SizeOf(worker.GetResult());
        EXPECT_EQ(shown.cx, c.expected.cx) << c.result.cx << " x " << c.result.cy;
        EXPECT_EQ(shown.cy, c.expected.cy) << c.result.cx << " x " << c.result.cy;
        worker.Stop();
    }
}

TEST_F(CPreviewThreadTest, AFailedOperationLeavesThePreviousPreviewAndStillInvalidates)
{
    FakePage page;
    {
        CPreviewThread<FakePage> worker(&page);
        worker.Start(SIZE{100, 100}, Picture(8, 8));
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.invalidations >= 1; }));
        const int seen = page.Read(&FakePage::invalidations);
        page.WaitFor([](FakePage& p) {
            p.succeed = false;
            return true;
        });
        worker.Wake();
        ASSERT_TRUE(page.WaitFor([seen](FakePage& p) { return p.invalidations > seen; }));
        EXPECT_EQ(SizeOf(worker.GetResult()).cx, 40);
        worker.Stop();
    }
}

TEST_F(CPreviewThreadTest, NothingIsRenderedWithoutPagesOrWithoutOwner)
{
    FakePage page;
    {
        CPreviewThread<FakePage> worker(&page);
        worker.Start(SIZE{100, 100}, Image{});
        worker.Wake();
        ASSERT_TRUE(WaitForRenders(worker, 1));
        worker.Stop();
        EXPECT_EQ(page.Read(&FakePage::renders), 0);
        EXPECT_EQ(page.Read(&FakePage::invalidations), 0);

        CPreviewThread<FakePage> orphan(nullptr);
        orphan.Start(SIZE{100, 100}, Picture(8, 8));
        ASSERT_TRUE(WaitForRenders(orphan, 1));
        orphan.Stop();
        EXPECT_TRUE(orphan.GetResult().Pages.empty());
    }
}

// A page with a render of its own (as the JPEG page reduces before it
// encodes) is called in place of the default and invalidated after it.
struct OwnRenderPage {
    std::mutex mutex;
    std::condition_variable rendered;
    int ownRenders = 0;
    int invalidations = 0;
    bool PreviewOperation(const Image&, Image&, IStatus&) { return false; }
    void RenderPreview(CPreviewThread<OwnRenderPage>& worker)
    {
        worker.SetResult(CPreviewThreadBase::ShrinkToFit(worker.GetSource(), worker.GetMaximumSize()));
        std::lock_guard guard(mutex);
        ++ownRenders;
        rendered.notify_all();
    }
    void InvalidatePreview()
    {
        std::lock_guard guard(mutex);
        ++invalidations;
    }
    int Read(int OwnRenderPage::*member)
    {
        std::lock_guard guard(mutex);
        return this->*member;
    }
};

TEST_F(CPreviewThreadTest, APageMayRenderInItsOwnWay)
{
    OwnRenderPage page;
    {
        CPreviewThread<OwnRenderPage> worker(&page);
        worker.Start(SIZE{30, 30}, Picture(90, 60));
        {
            std::unique_lock lock(page.mutex);
            ASSERT_TRUE(page.rendered.wait_for(lock, kWaitLimit, [&] { return page.ownRenders > 0; }));
        }
        worker.Stop();  // after the first render, at most one more
        EXPECT_EQ(SizeOf(worker.GetResult()).cx, 30);
        EXPECT_EQ(SizeOf(worker.GetResult()).cy, 20);
    }
    EXPECT_LE(page.ownRenders, 2);
    // SetResult invalidates, and the render is followed by one more.
    EXPECT_EQ(page.invalidations, 2 * page.ownRenders);
}

} // namespace

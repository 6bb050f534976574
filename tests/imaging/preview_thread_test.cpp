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

// A settings page with a fake preview operation: it makes a page of the
// chosen size, can be held at its start, and can run row by row asking for
// cancellation, as the filters do.
class FakePage {
public:
    // What the next operations do.
    SIZE resultSize{40, 20};
    bool succeed = true;
    int rows = 0;  // rows of 1 ms that ask IsCancelled; 0: none
    bool holdFirst = false;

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
        for (int y = 0; y < rowCount; ++y) {
            if (status.IsCancelled()) {
                std::lock_guard guard(m_mutex);
                lastCancelledRow = y;
                return false;
            }
            std::this_thread::sleep_for(1ms);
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

    // Waits up to five seconds for the condition, read under the page's lock.
    template <typename Condition>
    bool WaitFor(Condition condition)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return condition(*this); });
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

SIZE SizeOf(const Image& image)
{
    const RECT bounds = image.GetBoundingRect();
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

using CPreviewThreadTest = Test::HeapBalanced;
QV_SUITE_STARTS_THREADS(CPreviewThreadTest);

TEST_F(CPreviewThreadTest, WakesDuringARenderCollapseIntoOneMoreRender)
{
    FakePage page;
    page.holdFirst = true;
    {
        CPreviewThread<FakePage> worker(&page);
        worker.Start(SIZE{100, 100}, Picture(8, 8));
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.renders == 1; }));
        for (int i = 0; i < 50; ++i)
            worker.Wake();
        page.Release();
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.renders == 2; }));
        // Nothing is pending any more: the worker waits for the next change.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(page.Read(&FakePage::renders), 2);
        worker.Stop();
        // The stop's own wake gives one last render, which sees the cancel.
        EXPECT_EQ(page.Read(&FakePage::renders), 3);
        EXPECT_FALSE(worker.IsRunning());
    }
}

// A change woken while a render runs is answered by the render after it,
// not by the running one, which may have copied the settings before it.
TEST_F(CPreviewThreadTest, AResultAnswersOnlyTheWakesMadeBeforeItsRenderBegan)
{
    FakePage page;
    page.holdFirst = true;
    {
        CPreviewThread<FakePage> worker(&page);
        page.worker = &worker;
        worker.Start(SIZE{100, 100}, Picture(8, 8));
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.renders == 1; }));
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
            p.rows = 100000;  // far longer than the test
            p.resultSize = SIZE{10, 10};
            return true;
        });
        worker.Wake();
        ASSERT_TRUE(page.WaitFor([](FakePage& p) { return p.renders == 2; }));
        const auto before = std::chrono::steady_clock::now();
        worker.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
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
        std::this_thread::sleep_for(100ms);
        worker.Stop();
        EXPECT_EQ(page.Read(&FakePage::renders), 0);
        EXPECT_EQ(page.Read(&FakePage::invalidations), 0);

        CPreviewThread<FakePage> orphan(nullptr);
        orphan.Start(SIZE{100, 100}, Picture(8, 8));
        orphan.Stop();
        EXPECT_TRUE(orphan.GetResult().Pages.empty());
    }
}

// A page with a render of its own (as the JPEG page reduces before it
// encodes) is called in place of the default and invalidated after it.
struct OwnRenderPage {
    std::mutex mutex;
    int ownRenders = 0;
    int invalidations = 0;
    bool PreviewOperation(const Image&, Image&, IStatus&) { return false; }
    void RenderPreview(CPreviewThread<OwnRenderPage>& worker)
    {
        worker.SetResult(CPreviewThreadBase::ShrinkToFit(worker.GetSource(), worker.GetMaximumSize()));
        std::lock_guard guard(mutex);
        ++ownRenders;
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
        for (int i = 0; i < 500 && page.Read(&OwnRenderPage::ownRenders) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        worker.Stop();  // after the first render, the last one
        EXPECT_EQ(SizeOf(worker.GetResult()).cx, 30);
        EXPECT_EQ(SizeOf(worker.GetResult()).cy, 20);
    }
    EXPECT_EQ(page.ownRenders, 2);
    // SetResult invalidates, and the render is followed by one more.
    EXPECT_EQ(page.invalidations, 4);
}

} // namespace

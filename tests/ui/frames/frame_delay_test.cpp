/*
 * Drives a FrameDelay row on a fake parent and checks that the Delay setting, the slider and the
 * printed value agree. A test sets the process-wide setting first, builds the row from it, lays it
 * out where rectangles matter, then calls the slider's mouse handlers as a host would. A drag step
 * is expected back in g_Application as soon as the handler returns, and a second thread reads it
 * there too.
 */
#include "ui/frames/frame_delay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/application.h"
#include "base/process_globals.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"
#include "support/test_labels.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::LayoutFrame;
using QV::Test::SameRect;
using QV::Test::ToString;

// Delay lives in the process-wide g_Application, so the value found on entry is put back after
// each test; otherwise one test's drag would be the next one's starting value.
class FrameDelayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }
    void TearDown() override { SetDelay(m_saved); }

    static LONG Delay() { return g_Application.Settings().Delay; }
    static void SetDelay(LONG delay)
    {
        g_Application.ChangeSettings([delay](ApplicationSettings& settings) { settings.Delay = delay; });
    }

    FakeFrameParent parent;

private:
    // Read while the fixture is constructed, so before a test body can call SetDelay.
    LONG m_saved = Delay();
};

TEST_F(FrameDelayTest, ShowsTheSettingAndTheSliderOverZeroToThirty)
{
    // The slider position is clamped to 0..30 while the text is not: 45 puts the slider at 30 and
    // still prints "45s", and -2 gives 0 and "-2s".
    const struct {
        LONG setting;
        int position;
        const wchar_t* text;
    } cases[] = {{5, 5, L"5s"}, {0, 0, L"0s"}, {30, 30, L"30s"}, {45, 30, L"45s"}, {-2, 0, L"-2s"}};
    for (const auto& c : cases) {
        SetDelay(c.setting);
        FrameDelay delay(&parent);
        EXPECT_EQ(delay.slider.minimum, 0);
        EXPECT_EQ(delay.slider.maximum, 30);
        EXPECT_EQ(delay.slider.position, c.position) << c.setting;
        EXPECT_EQ(delay.valueText.text, c.text) << "printed as stored until dragged";
        EXPECT_EQ(delay.label.text, L"Delay:");
    }
}

QV_TEST_STARTS_THREADS(FrameDelayTest, LabelAndValueColumnsAreEquallyWide);

// The label and value columns are as wide as the label; the slider takes
// what is left and overhangs the 16-pixel row.
TEST_F(FrameDelayTest, LabelAndValueColumnsAreEquallyWide)
{
    SetDelay(5);
    FrameDelay delay(&parent);
    LayoutFrame(delay, RECT{10, 40, 310, 200});
    QV::CRender render;
    render.Create(RECT{0, 0, 1, 1}, nullptr);
    const LONG w = delay.label.Measure(100, render).cx;
    ASSERT_GT(w, 10);
    EXPECT_TRUE(SameRect(delay.rect, RECT{10, 40, 310, 56})) << ToString(delay.rect);
    EXPECT_EQ(delay.label.rect.left, 10);
    EXPECT_EQ(delay.label.rect.top, 42);
    EXPECT_EQ(delay.slider.rect.left, 10 + w);
    EXPECT_EQ(delay.slider.rect.right, 310 - w);
    EXPECT_EQ(delay.slider.rect.bottom, 58);
    EXPECT_EQ(delay.valueText.rect.left, 310 - w);
    EXPECT_EQ(delay.valueText.rect.right, 310);
    EXPECT_EQ(delay.valueText.rect.top, 42);

    // A row narrower than the two columns leaves the slider no width, never less.
    LayoutFrame(delay, RECT{10, 40, 10 + w, 200});
    // The row's right edge less one column would be 10 + w - w = 10, left of the slider's own left
    // edge, so the slider's right edge is held at 10 + w.
    EXPECT_EQ(delay.slider.rect.left, 10 + w);
    EXPECT_EQ(delay.slider.rect.right, 10 + w);
}

QV_TEST_STARTS_THREADS(FrameDelayTest, DraggingWritesTheSettingAndTheText);

TEST_F(FrameDelayTest, DraggingWritesTheSettingAndTheText)
{
    SetDelay(5);
    FrameDelay delay(&parent);
    LayoutFrame(delay, RECT{10, 40, 310, 200});
    // Drops what was recorded before the drag, so the repaint check below cannot be met by an
    // earlier call.
    parent.invalidated.clear();
    bool handled = false;
    delay.slider.OnLButtonDown(POINT{delay.slider.trackRect.right, 48}, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Delay(), 30);
    EXPECT_EQ(delay.valueText.text, L"30s");
    delay.slider.OnMouseMove(POINT{delay.slider.trackRect.left - 50, 48});
    EXPECT_EQ(Delay(), 0);
    EXPECT_EQ(delay.valueText.text, L"0s");
    bool rowRepainted = false;
    for (const RECT& r : parent.invalidated)
        rowRepainted = rowRepainted || SameRect(r, delay.rect);
    EXPECT_TRUE(rowRepainted);
}

QV_TEST_STARTS_THREADS(FrameDelayTest, DraggingWhileAWorkerReadsTheDelay);

// The decode worker reads the delay while the slider is dragged: the write
// goes under the settings lock (ThreadSanitizer reports it otherwise), and
// the worker reads only values that were set.
TEST_F(FrameDelayTest, DraggingWhileAWorkerReadsTheDelay)
{
    SetDelay(5);
    FrameDelay delay(&parent);
    LayoutFrame(delay, RECT{10, 40, 310, 200});
    std::atomic<bool> done{false};
    std::atomic<int> readings{0};
    // A plain bool is enough: the worker alone writes it, and the test reads it after join(),
    // which orders the two.
    bool outside = false;
    std::thread worker([&] {
        while (!done.load()) {
            const LONG value = g_Application.SettingValue(&ApplicationSettings::Delay);
            outside = outside || value < 0 || value > 30;
            ++readings;
        }
    });
    bool handled = false;
    delay.slider.OnLButtonDown(POINT{delay.slider.trackRect.left, 48}, handled);
    // Two hundred moves could finish before the worker has run at all, so the loop goes on until
    // there is at least one reading.
    for (int i = 0; i < 200 || readings.load() == 0; ++i)
        delay.slider.OnMouseMove(POINT{i % 2 == 0 ? delay.slider.trackRect.right : delay.slider.trackRect.left, 48});
    // Must come before join(), since the worker loops until it sees this flag.
    done = true;
    worker.join();
    EXPECT_FALSE(outside);
}

TEST_F(FrameDelayTest, WalksLabelSliderAndValueInThatOrder)
{
    FrameDelay delay(&parent);
    std::vector<Frame*> seen;
    struct Collect : FrameVisitor {
        explicit Collect(std::vector<Frame*>& seen) : seen(seen) {}
        void Visit(Frame& frame) override { seen.push_back(&frame); }
        void Leave(Frame&) override {}
        std::vector<Frame*>& seen;
    } collect(seen);
    delay.Accept(collect);
    EXPECT_EQ(seen, (std::vector<Frame*>{&delay, &delay.label, &delay.slider, &delay.valueText}));
}

} // namespace

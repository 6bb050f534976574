/*
 * Feeds presses, moves and releases to one slider of known geometry and checks the position, the
 * thumb, the capture and what the listener is told. A position p in 0..30 puts the thumb's centre
 * at 108 + 208 x p / 30, and a press or drag applies the reverse to the mouse's x. The fixture's
 * constructor has already set the range and laid the slider out; a test that changes the range or
 * the position by hand lays it out again before reading the thumb.
 */
#include "ui/frames/frame_slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/color_helpers.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::FramePicture;
using QV::Test::LayoutFrame;
using QV::Test::PixelOf;
using QV::Test::SameRect;
using QV::Test::ToString;

struct Listener : FrameSlider::IChange {
    void OnChange(FrameSlider&, int position) override { positions.push_back(position); }
    std::vector<int> positions;
};

// Range 0..30 over a track 208 pixels wide from x = 108 (the slider spans
// 100..324, its track 8 pixels in from each side).
class FrameSliderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }

    FrameSliderTest()
    {
        slider.SetRange(0, 30);
        LayoutFrame(slider, RECT{100, 50, 324, 300});
    }

    // A press through this helper must be taken by the slider; a test of a refused press calls
    // OnLButtonDown directly.
    void Press(POINT point)
    {
        bool handled = false;
        slider.OnLButtonDown(point, handled);
        EXPECT_TRUE(handled);
    }

    FakeFrameParent parent;
    Listener listener;
    // Given pointers to the parent and the listener, so it is declared after both. It starts at
    // 15, the middle of the fixture's range, with the thumb at 208..216.
    FrameSlider slider{&parent, 15, &listener};
};

TEST_F(FrameSliderTest, TheThumbStandsOverThePosition)
{
    EXPECT_TRUE(SameRect(slider.rect, RECT{100, 50, 324, 68})) << ToString(slider.rect);
    EXPECT_TRUE(SameRect(slider.trackRect, RECT{108, 51, 316, 67})) << ToString(slider.trackRect);
    // The thumb is 8 wide and centred: position 15 gives 108 + 104 - 4 = 208, and position 1 gives
    // 108 + 7 - 4 = 111, as 6.93 rounds to 7. The thumb for -5 and 99 stands where it does for 0
    // and 30.
    const struct {
        int position;
        LONG left;
    } cases[] = {{15, 208}, {0, 104}, {30, 312}, {-5, 104}, {99, 312}, {1, 111}};
    for (const auto& c : cases) {
        slider.position = c.position;
        LayoutFrame(slider, RECT{100, 50, 324, 300});
        EXPECT_TRUE(SameRect(slider.thumbRect, RECT{c.left, 51, c.left + 8, 67}))
            << c.position << " " << ToString(slider.thumbRect);
    }
}

// An empty range has no geometry of its own: the thumb stands at the left
// end of the track instead of a division by zero.
TEST_F(FrameSliderTest, AnEmptyRangePutsTheThumbAtTheLeft)
{
    slider.SetRange(7, 7);
    EXPECT_EQ(slider.position, 7);
    LayoutFrame(slider, RECT{100, 50, 324, 300});
    EXPECT_EQ(slider.thumbRect.left, 104);
    EXPECT_EQ(slider.thumbRect.right, 112);
    // The press lands away from the thumb, but the range holds no other value to jump to; it is
    // still reported.
    Press(POINT{250, 60});
    EXPECT_EQ(slider.position, 7);
    EXPECT_EQ(listener.positions, std::vector<int>{7});
}

TEST_F(FrameSliderTest, SetRangeClampsThePosition)
{
    // 15 rises to the new minimum, and 20 then falls to the next maximum, so both ends are tried.
    slider.SetRange(20, 25);
    EXPECT_EQ(slider.position, 20);
    slider.SetRange(0, 10);
    EXPECT_EQ(slider.position, 10);
}

// A press outside the thumb jumps there and starts a drag; past either end
// of the track the value clamps; every step is reported, changed or not.
TEST_F(FrameSliderTest, DraggingClampsAndReportsEveryStep)
{
    Press(POINT{150, 60});  // (150 - 108) × 30 / 208 = 6.06
    EXPECT_TRUE(slider.pressed);
    EXPECT_TRUE(parent.captured);
    EXPECT_EQ(slider.position, 6);
    // No layout has run since the press, so the press itself moved the thumb: 41.6 rounds to 42,
    // the left edge is 146, and 146..154 covers the mouse at 150.
    EXPECT_EQ(slider.thumbRect.left, 108 + MulDiv(208, 6, 30) - 4);
    EXPECT_TRUE(slider.hover) << "the thumb came under the mouse";

    const struct {
        LONG x;
        int position;
    } steps[] = {{20, 0}, {0, 0}, {400, 30}, {316, 30}, {212, 15}, {212, 15}};
    for (const auto& s : steps) {
        slider.OnMouseMove(POINT{s.x, 300});  // far below: the drag goes on
        EXPECT_EQ(slider.position, s.position) << s.x;
    }
    EXPECT_EQ(listener.positions, (std::vector<int>{6, 0, 0, 30, 30, 15, 15}));

    slider.OnLButtonUp(POINT{212, 300});
    EXPECT_FALSE(slider.pressed);
    EXPECT_FALSE(parent.captured);
    slider.OnMouseMove(POINT{20, 60});
    EXPECT_EQ(slider.position, 15) << "no drag once released";
    EXPECT_EQ(listener.positions.size(), 7u);
}

TEST_F(FrameSliderTest, HoverFollowsTheThumbWithTheSizingCursor)
{
    slider.OnMouseMove(POINT{150, 60});
    EXPECT_FALSE(slider.hover);
    EXPECT_EQ(parent.cursor, FrameCursor::Arrow);
    slider.OnMouseMove(POINT{210, 60});
    EXPECT_TRUE(slider.hover);
    EXPECT_EQ(parent.cursor, FrameCursor::SizeWE);
    EXPECT_TRUE(parent.toolTipActive);
    bool handled = false;
    slider.OnLButtonDown(POINT{90, 60}, handled);
    EXPECT_FALSE(handled) << "left of the slider";
    EXPECT_FALSE(slider.pressed);
}

// Leaving the host ends both the press and the hover.
TEST_F(FrameSliderTest, LeavingTheHostReleasesTheCapture)
{
    // 212 is the thumb's middle and maps back to 15, so the thumb stays under the mouse and the
    // hover holds.
    Press(POINT{212, 60});
    ASSERT_TRUE(slider.hover);
    slider.OnMouseLeave();
    EXPECT_FALSE(slider.pressed);
    EXPECT_FALSE(slider.hover);
    EXPECT_EQ(parent.releases, 1);
    EXPECT_FALSE(parent.toolTipActive);
}

TEST_F(FrameSliderTest, DrawsTheGrooveAndTheThumbInTheirColours)
{
    FramePicture picture(340, 80);
    picture.Paint(slider);
    const COLORREF background = QV::RenderColors.Background;
    // Groove: (109, 58) .. (315, 60), two rows: all of it frame.
    EXPECT_EQ(picture.At(150, 58), PixelOf(QV::ContrastColor(background, 64)));
    EXPECT_EQ(picture.At(150, 59), PixelOf(QV::ContrastColor(background, 64)));
    EXPECT_EQ(picture.At(150, 57), picture.Background());
    EXPECT_EQ(picture.At(150, 60), picture.Background());
    // The groove starts one pixel inside the track's left edge.
    EXPECT_EQ(picture.At(108, 59), picture.Background());
    // 212 is inside the thumb, while 208 is its left edge column, which is drawn in the frame
    // colour.
    EXPECT_EQ(picture.At(212, 55), PixelOf(QV::RenderColors.ButtonFace));
    EXPECT_EQ(picture.At(208, 55), PixelOf(QV::ContrastColor(QV::RenderColors.ButtonFace, 32)));

    slider.OnMouseMove(POINT{212, 60});
    FramePicture hovered(340, 80);
    hovered.Paint(slider);
    EXPECT_EQ(hovered.At(212, 55), PixelOf(QV::RenderColors.Highlight));
}

} // namespace

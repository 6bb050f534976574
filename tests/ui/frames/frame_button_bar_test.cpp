/*
 * Checks a row of picture buttons in the bottom right corner of its host. Mouse events reach the
 * buttons as they do in a window, through visitors that walk the frame tree; the helpers of the
 * fixture wrap one walk each. A press captures the mouse, and the command goes out on the release
 * over the same button. Painting is checked by pixels for the highlight and by the fake parent's
 * list for the pictures.
 */
#include "ui/frames/frame_button_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/color_helpers.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"
#include "ui/frames/frame_visitor.h"

namespace {

using QV::Test::DrawnImage;
using QV::Test::FakeFrameParent;
using QV::Test::FramePicture;
using QV::Test::LayoutFrame;
using QV::Test::PixelOf;
using QV::Test::SameRect;
using QV::Test::ToString;

class FrameButtonBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }

    // Each test starts with three laid-out buttons, neither hovered nor pressed.
    FrameButtonBarTest()
    {
        first = bar.AddButton(40001, 3);
        second = bar.AddButton(40002, 4);
        third = bar.AddButton(40003, 5);
        LayoutFrame(bar, RECT{0, 0, 500, 400});
    }

    void Walk(FrameVisitor& visitor) { bar.Accept(visitor); }
    // Tells whether a frame took the press; the flag starts as false and is set during the walk.
    bool Down(POINT point)
    {
        bool handled = false;
        FrameVisitorMouseLeftButtonDown walk(point, handled);
        Walk(walk);
        return handled;
    }
    void Up(POINT point)
    {
        FrameVisitorMouseLeftButtonUp walk(point);
        Walk(walk);
    }
    void Move(POINT point)
    {
        FrameVisitorMouseMove walk(point);
        Walk(walk);
    }

    FakeFrameParent parent;
    FrameButtonBar bar{&parent};
    // Plain pointers into the bar, used long after later AddButton calls; the bar must not move a
    // button once it is made.
    FrameButtonBar::FrameButton* first;
    FrameButtonBar::FrameButton* second;
    FrameButtonBar::FrameButton* third;
};

TEST_F(FrameButtonBarTest, ButtonsTouchFromTheBottomRightCorner)
{
    // Buttons are 20 x 20 and run from right to left in the order they were added.
    EXPECT_TRUE(SameRect(first->rect, RECT{480, 380, 500, 400})) << ToString(first->rect);
    EXPECT_TRUE(SameRect(second->rect, RECT{460, 380, 480, 400})) << ToString(second->rect);
    EXPECT_TRUE(SameRect(third->rect, RECT{440, 380, 460, 400})) << ToString(third->rect);
    EXPECT_TRUE(SameRect(bar.rect, RECT{440, 380, 500, 400})) << ToString(bar.rect);

    // A hidden button keeps its place in the row.
    second->visible = false;
    LayoutFrame(bar, RECT{0, 0, 500, 400});
    EXPECT_EQ(third->rect.left, 440);

    FrameButtonBar empty(&parent);
    LayoutFrame(empty, RECT{0, 0, 500, 400});
    // With no buttons the bar shrinks to a point in the corner, not to a rectangle at the origin.
    EXPECT_TRUE(SameRect(empty.rect, RECT{500, 400, 500, 400})) << ToString(empty.rect);
}

TEST_F(FrameButtonBarTest, PressAndReleaseOverAButtonSendsItsCommand)
{
    // x = 465 lies in the second button, which spans 460 to 480.
    EXPECT_TRUE(Down(POINT{465, 390}));
    EXPECT_TRUE(second->pressed);
    EXPECT_TRUE(parent.captured);
    EXPECT_TRUE(parent.commands.empty()) << "nothing on the button-down";
    Up(POINT{465, 390});
    EXPECT_EQ(parent.commands, std::vector<int>{40002});
    EXPECT_FALSE(second->pressed);
    EXPECT_FALSE(parent.captured);

    // A release over a button that was not pressed does nothing at all.
    parent.invalidated.clear();
    // x = 485 is the first button. No repaint is asked for either, as nothing about it changed.
    Up(POINT{485, 390});
    EXPECT_EQ(parent.commands.size(), 1u);
    EXPECT_TRUE(parent.invalidated.empty());
}

// Releasing elsewhere cancels the press; coming back needs a new button-down.
TEST_F(FrameButtonBarTest, AReleaseOutsideSendsNothing)
{
    Down(POINT{465, 390});
    Move(POINT{300, 200});
    Up(POINT{300, 200});
    EXPECT_FALSE(second->pressed);
    EXPECT_FALSE(parent.captured);
    // Moving back and releasing shows that the press was really forgotten, not just paused.
    Move(POINT{465, 390});
    Up(POINT{465, 390});
    // Another button under the release does not take it either.
    Down(POINT{465, 390});
    // Pressed on the second button, released on the first: neither command is sent.
    Up(POINT{485, 390});
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_FALSE(Down(POINT{430, 390})) << "left of the bar";
}

// Leaving the host releases the capture but leaves the button drawn hovered
// until the next move over the host.
TEST_F(FrameButtonBarTest, LeavingTheHostReleasesTheCaptureAndKeepsTheHover)
{
    Move(POINT{485, 390});
    Down(POINT{485, 390});
    ASSERT_TRUE(first->hover);
    // Stands for the pointer leaving the host, so it carries no position.
    FrameVisitorMouseLeave leave;
    Walk(leave);
    EXPECT_FALSE(first->pressed);
    EXPECT_EQ(parent.releases, 1);
    EXPECT_TRUE(first->hover);
    Move(POINT{100, 100});
    EXPECT_FALSE(first->hover);
}

TEST_F(FrameButtonBarTest, TheHoveredButtonGivesItsCommandAsTooltip)
{
    // Before any move no button is hovered, so there is no tooltip to find.
    FrameVisitorTooltip none;
    Walk(none);
    EXPECT_FALSE(none.found);
    // Hovering is recorded by the move; the tooltip walk takes no point and relies on it.
    Move(POINT{445, 385});
    EXPECT_EQ(parent.cursor, FrameCursor::Hand);
    FrameVisitorTooltip tip;
    Walk(tip);
    EXPECT_TRUE(tip.found);
    EXPECT_EQ(tip.commandId, 40003);
}

// Hovered or pressed buttons get a highlight with a frame; the picture moves
// one pixel while pressed.
TEST_F(FrameButtonBarTest, PaintsHighlightAndPictures)
{
    FramePicture plain(510, 410);
    plain.Paint(bar);
    // Idle buttons paint nothing themselves. Their pictures go to the parent, at 2 pixels inside
    // each button's corner.
    EXPECT_EQ(plain.CountInk(RECT{430, 370, 510, 410}), 0);
    EXPECT_EQ(parent.images, (std::vector<DrawnImage>{{3, 482, 382}, {4, 462, 382}, {5, 442, 382}}));

    Move(POINT{465, 390});
    Down(POINT{465, 390});
    // Drops the pictures of the first painting, or the list below would hold six.
    parent.images.clear();
    FramePicture pressed(510, 410);
    pressed.Paint(bar);
    const COLORREF highlight = QV::RenderColors.Highlight;
    EXPECT_EQ(pressed.At(470, 390), PixelOf(highlight));
    // The frame lies on the outermost pixels: 460, 380 at one corner and 479, 399 at the other,
    // since right and bottom are exclusive.
    EXPECT_EQ(pressed.At(460, 380), PixelOf(QV::ContrastColor(highlight, 32)));
    EXPECT_EQ(pressed.At(479, 399), PixelOf(QV::ContrastColor(highlight, 32)));
    EXPECT_EQ(pressed.At(485, 390), pressed.Background());
    // Just the pressed picture shifts, from 462, 382 to 463, 383.
    EXPECT_EQ(parent.images, (std::vector<DrawnImage>{{3, 482, 382}, {4, 463, 383}, {5, 442, 382}}));
}

} // namespace

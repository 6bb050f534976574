/*
 * Lays out, paints and clicks text frames against a fake parent that records commands, repaints,
 * cursor and tooltip calls. The layout tests send a frame through LayoutFrame and then read its
 * rect; the mouse tests set rect by hand, since that is all the hit test needs. Hover is split
 * between two sides: a link keeps its own hover flag, while the cursor and the tooltip belong to
 * the parent. The order in which links are visited therefore decides what state the parent is left
 * in.
 */
#include "ui/frames/frame_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"
#include "ui/frames/frame_visitor.h"
#include "support/test_labels.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::FramePicture;
using QV::Test::LayoutFrame;
using QV::Test::SameRect;
using QV::Test::ToString;

class FrameTextTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so that the sizes and colours below come from
    // one fixed appearance.
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }

    FakeFrameParent parent;
    // 300 pixels wide; the same width goes to Measure when a layout result is checked against it.
    const RECT place{10, 20, 310, 400};
};

QV_TEST_STARTS_THREADS(FrameTextTest, TextTakesItsMeasuredSizeAtTheTopLeftCorner);

TEST_F(FrameTextTest, TextTakesItsMeasuredSizeAtTheTopLeftCorner)
{
    FrameText text(&parent, L"Some words");
    LayoutFrame(text, place);
    EXPECT_EQ(text.rect.left, 10);
    EXPECT_EQ(text.rect.top, 20);
    EXPECT_GT(text.rect.right, 10);
    EXPECT_LT(text.rect.right, 310);
    EXPECT_GT(text.rect.bottom, 20);
    QV::CRender render;
    // One pixel and no target are enough, because this picture is only measured with and never
    // drawn to.
    render.Create(RECT{0, 0, 1, 1}, nullptr);
    // 300 is the width of place, 310 - 10. With another limit the text could wrap differently and
    // the sizes would not match.
    const SIZE size = text.Measure(300, render);
    EXPECT_EQ(size.cx, QV::RectWidth(text.rect));
    EXPECT_EQ(size.cy, QV::RectHeight(text.rect));

    // Wrapped to a narrow place, the same text is taller.
    FrameText narrow(&parent, L"Some words");
    // Only 45 - 10 = 35 pixels are left for the line, so the words have to wrap.
    LayoutFrame(narrow, RECT{10, 20, 45, 400});
    EXPECT_GT(QV::RectHeight(narrow.rect), QV::RectHeight(text.rect));
}

QV_TEST_STARTS_THREADS(FrameTextTest, EmptyTextsTakeNoRoomButTheEditableTextShowsItsPrompt);

TEST_F(FrameTextTest, EmptyTextsTakeNoRoomButTheEditableTextShowsItsPrompt)
{
    FrameText text(&parent);
    FrameTitle title(&parent, L"");
    FrameLink link(&parent, L"");
    for (Frame* frame : std::vector<Frame*>{&text, &title, &link}) {
        LayoutFrame(*frame, place);
        // An empty text still moves to the corner of its place: right and bottom become 10 and 20,
        // which gives zero width and height.
        EXPECT_TRUE(SameRect(frame->rect, RECT{10, 20, 10, 20})) << ToString(frame->rect);
    }
    FrameEditableText description(&parent, nullptr);
    EXPECT_EQ(description.GetDisplayText(), L"Add description");
    LayoutFrame(description, place);
    EXPECT_EQ(description.rect.left, 10);
    EXPECT_EQ(description.rect.top, 20);
    // The prompt has to give the frame a height, because a rectangle without one contains no point
    // that could be clicked.
    EXPECT_GT(QV::RectHeight(description.rect), 0);
    description.text = L"A bridge";
    EXPECT_EQ(description.GetDisplayText(), L"A bridge");
}

QV_TEST_STARTS_THREADS(FrameTextTest, TextIsDrawnInThePanelTextColourInsideItsRectangle);

TEST_F(FrameTextTest, TextIsDrawnInThePanelTextColourInsideItsRectangle)
{
    FrameTitle title(&parent, L"Title");
    LayoutFrame(title, RECT{4, 4, 200, 100});
    FramePicture picture(220, 120);
    picture.Paint(title);
    EXPECT_GT(picture.CountInk(title.rect), 0);
    // Counting starts one row below the bottom edge and covers the full width of the picture.
    EXPECT_EQ(picture.CountInk(RECT{0, title.rect.bottom + 1, 220, 120}), 0);
    // Glyph edges may blend into the background, so one pixel of the pure colour is enough.
    bool white = false;
    for (int y = title.rect.top; y < title.rect.bottom; ++y)
        for (int x = title.rect.left; x < title.rect.right; ++x)
            white = white || picture.At(x, y) == 0xFFFFFF;
    EXPECT_TRUE(white);
}

// Clicks act on the button-up inside the frame only.
TEST_F(FrameTextTest, CommandLinksSendTheirCommandOnAButtonUpInside)
{
    // Keeps the frame it is called with, which shows both who was clicked and how often.
    struct Change : FrameEditableText::IChange {
        void OnClick(FrameEditableText& frame) override { clicked.push_back(&frame); }
        std::vector<FrameEditableText*> clicked;
    } change;
    FrameTextCommand command(&parent, L"Next", 40200);
    FrameLinkCommand flickr(&parent, L"Open");
    FrameEditableText description(&parent, &change);
    FrameLink link(&parent, L"Nothing");
    for (Frame* frame : std::vector<Frame*>{&command, &flickr, &description, &link})
        frame->rect = RECT{0, 0, 50, 20};
    const POINT inside{5, 5};
    const POINT outside{60, 5};
    // An up outside and a down inside come first. Neither may act, although the down is reported
    // as handled.
    for (Frame* frame : std::vector<Frame*>{&command, &flickr, &description, &link}) {
        frame->OnLButtonUp(outside);
        bool handled = false;
        frame->OnLButtonDown(inside, handled);
        EXPECT_TRUE(handled);
    }
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_TRUE(change.clicked.empty());
    for (Frame* frame : std::vector<Frame*>{&command, &flickr, &description, &link})
        frame->OnLButtonUp(inside);
    // The commands arrive in loop order. 40334 comes from the link command itself, since its
    // constructor was given no number; the plain link sends nothing.
    EXPECT_EQ(parent.commands, (std::vector<int>{40200, 40334}));
    EXPECT_EQ(change.clicked, std::vector<FrameEditableText*>{&description});

    FrameEditableText alone(&parent, nullptr);
    alone.rect = RECT{0, 0, 50, 20};
    alone.OnLButtonUp(inside);  // no owner: only a hover target
}

// Two links side by side: one move from the first onto the second ends one
// hover and starts the other in the same walk; the tooltip state left is the
// one of the later link.
TEST_F(FrameTextTest, HoverPassesBetweenNeighbouringLinksInOneWalk)
{
    FrameLink first(&parent, L"First");
    FrameLink second(&parent, L"Second");
    first.rect = RECT{0, 0, 40, 20};
    // Both rectangles touch x = 40. A right edge counts as outside, so that column belongs to the
    // second link alone.
    second.rect = RECT{40, 0, 80, 20};
    // One visitor passes both links, the first before the second; the expected tooltip calls
    // depend on this order.
    auto move = [&](POINT point) {
        FrameVisitorMouseMove walk(point);
        first.Accept(walk);
        second.Accept(walk);
    };
    move(POINT{10, 10});
    EXPECT_TRUE(first.hover);
    EXPECT_EQ(first.GetFontKind(), 6);
    EXPECT_EQ(parent.cursor, FrameCursor::Hand);
    // Without this the counts below would include the calls of the first move.
    parent.toolTipCalls.clear();
    parent.invalidated.clear();

    move(POINT{50, 10});
    EXPECT_FALSE(first.hover);
    EXPECT_EQ(first.GetFontKind(), 5);
    EXPECT_TRUE(second.hover);
    EXPECT_EQ(parent.toolTipCalls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(parent.toolTipActive);
    // One repaint for the link that loses the hover and one for the link that gains it.
    EXPECT_EQ(parent.invalidated.size(), 2u);
    EXPECT_EQ(parent.cursor, FrameCursor::Hand);

    // In the other direction the later link ends its hover last.
    move(POINT{10, 10});
    // The first two entries are still those of the move before. Now the first link switches the
    // tooltip on and the second switches it off afterwards, so it ends up off although the first
    // link is hovered.
    EXPECT_EQ(parent.toolTipCalls, (std::vector<bool>{false, true, true, false}));
    EXPECT_FALSE(parent.toolTipActive);
}

// A host re-layout drops the hover without touching the cursor; leaving the
// host drops it and puts the saved cursor back.
TEST_F(FrameTextTest, ActivationAndLeavingEndTheHover)
{
    FrameLink link(&parent, L"Link");
    link.rect = RECT{0, 0, 40, 20};
    link.OnMouseMove(POINT{5, 5});
    ASSERT_TRUE(link.hover);
    EXPECT_EQ(link.savedCursor, FrameCursor::Arrow);
    // The hover ends even though the frame is told that it is shown.
    link.OnActivate(nullptr, true);
    EXPECT_FALSE(link.hover);
    EXPECT_EQ(parent.cursor, FrameCursor::Hand);

    link.OnMouseMove(POINT{5, 5});
    parent.cursor = FrameCursor::Arrow;  // the pointer went over something else
    link.OnMouseLeave();
    EXPECT_FALSE(link.hover);
    EXPECT_FALSE(parent.toolTipActive);
    EXPECT_EQ(parent.cursor, FrameCursor::Arrow);
}

} // namespace

/*
 * Checks how a host lays out its top-level frames and passes visitors to them. LayoutFrames takes
 * the client area from the parent, shrinks it, offers it to the visible frames, hands the
 * collected window places to the parent in one list and then sends a mouse move if the parent has
 * a cursor position. The frames and the parent record what reaches them, so the tests compare
 * given, rect, applied and the shared log.
 */
#include "ui/frames/frame_window_impl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/render.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/recording_frame.h"
#include "ui/frames/frame_visitor.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::RecordingFrame;
using QV::Test::SameRect;
using QV::Test::ToString;

// A frame that takes a fixed height and asks for a child window's place.
class SizedFrame : public RecordingFrame {
public:
    using RecordingFrame::RecordingFrame;

    // Adds one entry per call, so the length of the applied list tells how many frames were laid
    // out.
    void Layout(WindowPosList& list, QV::CRender&, const RECT& available) override
    {
        given = available;
        rect = RECT{available.left, available.top, available.right, available.top + 30};
        IFrameParent::AddWindowPos(list, nullptr, rect);
    }

    RECT given{};
};

// The base template reaches the parent through GetFrameParent, the one function this class
// supplies to it.
class Host : public FrameWindowImpl<Host> {
public:
    IFrameParent& GetFrameParent() { return parent; }
    FakeFrameParent parent;
};

class FrameWindowImplTest : public ::testing::Test {
protected:
    FrameWindowImplTest()
    {
        // The order of adding is the order of the walks that the log checks expect.
        host.AddFrame(first);
        host.AddFrame(second);
    }

    // Stands before the frames because they are built with the address of its parent; log does
    // too, because they keep a reference to it.
    Host host;
    std::vector<std::string> log;
    SizedFrame first{&host.parent, "first", log};
    SizedFrame second{&host.parent, "second", log};
};

TEST_F(FrameWindowImplTest, EveryVisibleFrameGetsTheClientAreaShrunkByFour)
{
    host.parent.client = RECT{0, 0, 640, 480};
    host.LayoutFrames();
    // 640 - 4 = 636 and 480 - 4 = 476 for both: the height the first frame takes is not subtracted
    // for the second.
    for (const SizedFrame* frame : {&first, &second})
        EXPECT_TRUE(SameRect(frame->given, RECT{4, 4, 636, 476})) << ToString(frame->given);
    ASSERT_EQ(host.parent.applied.size(), 1u);
    EXPECT_EQ(host.parent.applied[0].size(), 2u);
}

TEST_F(FrameWindowImplTest, AHiddenTopLevelFrameKeepsItsRectangle)
{
    second.visible = false;
    second.rect = RECT{1, 2, 3, 4};
    host.LayoutFrames();
    // The bottom is the shrunk top plus the fixed height, 4 + 30 = 34.
    EXPECT_TRUE(SameRect(first.rect, RECT{4, 4, 636, 34}));
    EXPECT_TRUE(SameRect(second.rect, RECT{1, 2, 3, 4})) << ToString(second.rect);
    EXPECT_EQ(host.parent.applied.at(0).size(), 1u);
}

// Hover follows the new places: the layout ends with a mouse move at the cursor.
TEST_F(FrameWindowImplTest, LayoutEndsWithAMouseMoveAtTheCursor)
{
    host.parent.hasMouse = true;
    host.parent.mouse = POINT{7, 9};
    host.LayoutFrames();
    EXPECT_EQ(log, (std::vector<std::string>{"first OnMouseMove 7,9", "second OnMouseMove 7,9"}));
}

// Without a client area no measuring picture is made: nothing is laid out,
// but the mouse walk still runs.
TEST_F(FrameWindowImplTest, AnEmptyClientAreaLaysNothingOut)
{
    host.parent.client = RECT{};
    host.parent.hasMouse = true;
    first.rect = RECT{1, 2, 3, 4};
    host.LayoutFrames();
    EXPECT_TRUE(SameRect(first.rect, RECT{1, 2, 3, 4}));
    EXPECT_TRUE(host.parent.applied.empty());
    // One mouse move for each of the two frames.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(FrameWindowImplTest, VisitFramesWalksHiddenFramesTooInListOrder)
{
    first.visible = false;
    FrameVisitorActivate activate(nullptr);
    host.VisitFrames(activate);
    EXPECT_EQ(log, (std::vector<std::string>{"first OnActivate hidden", "second OnActivate shown"}));
}

} // namespace

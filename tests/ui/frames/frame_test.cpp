#include "ui/frames/frame.h"

#include <gtest/gtest.h>

#include "imaging/render.h"
#include "tests/ui/frames/fake_frame_parent.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::SameRect;
using QV::Test::ToString;

class FrameTest : public ::testing::Test {
protected:
    FakeFrameParent parent;
    Frame frame{&parent};
    QV::CRender render;
    WindowPosList list;
};

// A frame that does not know its height takes none, at the top of its place.
TEST_F(FrameTest, DefaultLayoutTakesNoHeight)
{
    frame.Layout(list, render, RECT{10, 20, 300, 200});
    EXPECT_TRUE(SameRect(frame.rect, RECT{10, 20, 300, 20})) << ToString(frame.rect);
    EXPECT_TRUE(list.empty());
}

TEST_F(FrameTest, AClickInsideAnyFrameIsHandledAndNeverUnhandled)
{
    frame.rect = RECT{10, 10, 50, 30};
    const struct {
        POINT point;
        bool before;
        bool after;
    } cases[] = {
        {{10, 10}, false, true},   // top-left corner is inside
        {{49, 29}, false, true},
        {{50, 20}, false, false},  // right and bottom edges are outside
        {{20, 30}, false, false},
        {{0, 0}, true, true},      // a miss does not clear what another frame set
    };
    for (const auto& c : cases) {
        bool handled = c.before;
        frame.OnLButtonDown(c.point, handled);
        EXPECT_EQ(handled, c.after) << c.point.x << "," << c.point.y;
    }
}

TEST_F(FrameTest, InvalidateRepaintsOnePixelMoreWithErase)
{
    frame.rect = RECT{10, 10, 50, 30};
    frame.Invalidate();
    ASSERT_EQ(parent.invalidated.size(), 1u);
    EXPECT_TRUE(SameRect(parent.invalidated[0], RECT{9, 9, 51, 31})) << ToString(parent.invalidated[0]);
    EXPECT_TRUE(parent.erased[0]);
}

// Showing re-lays out the host, hiding only repaints; the same value twice
// changes nothing.
TEST_F(FrameTest, SetVisibleRelaysOutOnlyWhenShowing)
{
    frame.rect = RECT{10, 10, 50, 30};
    frame.SetVisible(true);
    EXPECT_EQ(parent.relayouts, 0);
    EXPECT_TRUE(parent.invalidated.empty());

    frame.SetVisible(false);
    EXPECT_FALSE(frame.visible);
    EXPECT_EQ(parent.relayouts, 0);
    EXPECT_EQ(parent.invalidated.size(), 1u);

    frame.SetVisible(false);
    EXPECT_EQ(parent.invalidated.size(), 1u);

    frame.SetVisible(true);
    EXPECT_TRUE(frame.visible);
    EXPECT_EQ(parent.relayouts, 1);
    EXPECT_EQ(parent.invalidated.size(), 2u);
}

TEST(IFrameParent, AddWindowPosKeepsOrderAndTakesRectanglesAsSizes)
{
    WindowPosList list;
    auto* window = reinterpret_cast<wxWindow*>(0x10);
    IFrameParent::AddWindowPos(list, window, 1, 2, 3, 4);
    IFrameParent::AddWindowPos(list, nullptr, RECT{10, 20, 110, 70});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (WindowPos{window, nullptr, 1, 2, 3, 4, 0x14}));
    EXPECT_EQ(list[1], (WindowPos{nullptr, nullptr, 10, 20, 100, 50, 0x14}));
}

} // namespace

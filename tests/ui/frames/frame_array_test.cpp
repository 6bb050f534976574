/*
 * Checks two frame containers: one stacks its children downwards, the other lines up links from
 * the right edge and draws separators between them. Children of fixed size keep the expected
 * positions free of font metrics. Each layout test fills the list of children, runs LayoutFrame
 * and reads the rectangles back; the link bar is then also painted and its pixels counted. A
 * further test follows ownership by counting live frames.
 */
#include "ui/frames/frame_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/fixed_frame.h"
#include "tests/ui/frames/frame_paint.h"
#include "ui/frames/frame_text.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::FixedFrame;
using QV::Test::FramePicture;
using QV::Test::LayoutFrame;
using QV::Test::PixelOf;
using QV::Test::SameRect;
using QV::Test::ToString;

class FrameArrayTest : public ::testing::Test {
protected:
    // Runs once before the tests of the suite, so that colours are set before any pixel is
    // compared.
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }

    FakeFrameParent parent;
    FrameArray array{&parent};
    FrameLinkBar bar{&parent};
    // These three are destroyed before the array and the bar above, which hold plain pointers to
    // them. The containers' destructors must therefore leave frames alone that are merely listed.
    FixedFrame a{&parent, 30, 10};
    FixedFrame b{&parent, 50, 12};
    FixedFrame c{&parent, 40, 14};
};

TEST_F(FrameArrayTest, StacksVisibleChildrenTwoPixelsApart)
{
    const RECT place{10, 100, 210, 400};
    // In "all" the tops are 100, then 100 + 10 + 2 = 112, then 112 + 12 + 2 = 126. The bottom is
    // 126 + 14 + 2 = 142: the gap follows the last child too. A hidden child takes neither height
    // nor gap.
    const struct {
        const char* name;
        bool visible[3];
        LONG tops[3];  // 0: not laid out
        LONG bottom;
    } cases[] = {
        {"all", {true, true, true}, {100, 112, 126}, 142},
        {"middle hidden", {true, false, true}, {100, 0, 112}, 128},
        {"none visible", {false, false, false}, {0, 0, 0}, 100},
    };
    for (const auto& t : cases) {
        array.children = {&a, &b, &c};
        FixedFrame* frames[] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            frames[i]->visible = t.visible[i];
            // Clears the place left by the previous case, so a child that is skipped reads as top
            // 0.
            frames[i]->rect = RECT{};
        }
        LayoutFrame(array, place);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(frames[i]->rect.top, t.tops[i]) << t.name << " child " << i;
        EXPECT_TRUE(SameRect(array.rect, RECT{10, 100, 210, t.bottom})) << t.name << ToString(array.rect);
    }
    array.children.clear();
    LayoutFrame(array, place);
    EXPECT_EQ(array.rect.bottom, 100) << "an empty array has no height";
}

TEST_F(FrameArrayTest, DeletesTheChildrenItKeepsAndNoOther)
{
    // Counts live instances through a reference to the test's own counter.
    struct Counted : Frame {
        Counted(IFrameParent* parent, int& alive) : Frame(parent), alive(alive) { ++alive; }
        ~Counted() override { --alive; }
        int& alive;
    };
    int alive = 0;
    Counted member(&parent, alive);
    {
        FrameArray owner(&parent);
        owner.children.push_back(&member);
        // Adopt hands over ownership, while the push_back above only lists the frame. The array
        // has to remember which is which, as both end up in children.
        owner.Adopt(std::make_unique<Counted>(&parent, alive));
        FrameTextCommand* link = owner.AddTextCommand(L"Go", 40100);
        EXPECT_EQ(link->commandId, 40100);
        EXPECT_EQ(link->parent, &parent);
        EXPECT_EQ(owner.children.size(), 3u);
        owner.DeleteAll();
        EXPECT_EQ(alive, 1) << "a frame held elsewhere is only listed";
        EXPECT_TRUE(owner.children.empty());
        // The second round has no DeleteAll: the adopted frame must go when owner leaves the
        // block.
        owner.children.push_back(&member);
        owner.Adopt(std::make_unique<Counted>(&parent, alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
}

// Links from the right edge leftwards, 8 pixels apart, visible or not.
TEST_F(FrameArrayTest, LinkBarLinesUpFromTheRightWithSeparators)
{
    bar.children = {&a, &b, &c};
    const LONG R = 300;
    LayoutFrame(bar, RECT{20, 10, R, 200});
    // With R = 300 the links span 270 to 300, 212 to 262 and 164 to 204.
    const struct {
        const FixedFrame& frame;
        LONG left;
        LONG right;
    } places[] = {
        {a, R - 30, R},
        {b, R - 30 - 8 - 50, R - 30 - 8},
        {c, R - 30 - 8 - 50 - 8 - 40, R - 30 - 8 - 50 - 8},
    };
    for (const auto& p : places) {
        EXPECT_EQ(p.frame.rect.left, p.left);
        EXPECT_EQ(p.frame.rect.right, p.right);
        EXPECT_EQ(p.frame.rect.top, 10);
    }
    // The gap of 8 follows the last link as well, so the bar starts at 156. Its height is that of
    // the tallest link: 10 + 14 = 24.
    EXPECT_TRUE(SameRect(bar.rect, RECT{c.rect.left - 8, 10, R, 24})) << ToString(bar.rect);

    // The separators stand 4 pixels right of the second and the third link.
    FramePicture picture(320, 40);
    picture.Paint(bar);
    const uint32_t line = PixelOf(QV::RenderColors.BackgroundText);
    const LONG separators[] = {b.rect.right + 4, c.rect.right + 4};
    for (LONG x : separators)
        for (LONG y = 10; y < 24; ++y)
            EXPECT_EQ(picture.At(x, y), line) << x << "," << y;
    // Two lines of 14 pixels and nothing else: the fixed frames leave no ink of their own.
    EXPECT_EQ(picture.CountInk(RECT{0, 0, 320, 40}), 2 * 14);
}

TEST_F(FrameArrayTest, LinkBarWithOneLinkHasNoSeparator)
{
    bar.children = {&a};
    LayoutFrame(bar, RECT{20, 10, 300, 200});
    FramePicture picture(320, 40);
    picture.Paint(bar);
    EXPECT_EQ(picture.CountInk(RECT{0, 0, 320, 40}), 0);
    // The gap stays on the left of a single link although no separator is drawn in it.
    EXPECT_EQ(bar.rect.left, 300 - 30 - 8);
}

} // namespace

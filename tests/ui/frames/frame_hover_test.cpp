/*
 * Runs the same mouse sequences against both kinds of FrameHover, numbered 0 and 1, through a
 * subclass that records its OnHoverChanged calls. The frame's rectangle is set by hand, so no
 * layout is needed, and the fake parent collects the repaints, tooltip switches and cursor that
 * hover causes.
 */
#include "ui/frames/frame_hover.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/frames/fake_frame_parent.h"

namespace {

using QV::Test::FakeFrameParent;

template <int n>
class Hovered : public FrameHover<Frame, n> {
public:
    using FrameHover<Frame, n>::FrameHover;
    void OnHoverChanged(bool hover) override { changes.push_back(hover); }
    std::vector<bool> changes;
};

template <class T>
class FrameHoverTest : public ::testing::Test {
protected:
    FrameHoverTest() { frame.rect = RECT{10, 10, 30, 30}; }

    FakeFrameParent parent;
    // Takes the parent's address, so it is declared after the parent and destroyed before it.
    T frame{&parent};
};

using Kinds = ::testing::Types<Hovered<0>, Hovered<1>>;
TYPED_TEST_SUITE(FrameHoverTest, Kinds);

// Each change of hover repaints, switches the tooltip and is told once;
// moves within the frame change nothing.
TYPED_TEST(FrameHoverTest, TellsEachChangeOnce)
{
    auto& frame = this->frame;
    auto& parent = this->parent;
    // (0, 0) is outside, which is no change from the start state. (30, 30) is outside too, since
    // right and bottom are exclusive, so it ends the hover and (29, 29) starts it again.
    for (POINT point : {POINT{0, 0}, POINT{15, 15}, POINT{20, 20}, POINT{30, 30}, POINT{29, 29}})
        frame.OnMouseMove(point);
    EXPECT_EQ(frame.changes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(parent.toolTipCalls, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(parent.invalidated.size(), 3u);
    frame.OnMouseLeave();
    frame.OnMouseLeave();
    EXPECT_EQ(frame.changes, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(frame.hover);
}

// Only the clickable kind shows the hand while hovered.
TYPED_TEST(FrameHoverTest, TheHandShowsOnlyForTheClickableKind)
{
    const bool clickable = std::is_same_v<TypeParam, Hovered<1>>;
    this->frame.OnMouseMove(POINT{15, 15});
    EXPECT_EQ(this->parent.cursor, clickable ? FrameCursor::Hand : FrameCursor::Arrow);
    // Neither kind sets this value on hover, so a cursor change made by OnActivate would show.
    this->parent.cursor = FrameCursor::SizeWE;
    this->frame.OnActivate(nullptr, true);
    EXPECT_FALSE(this->frame.hover);
    EXPECT_EQ(this->parent.cursor, FrameCursor::SizeWE) << "activation leaves the cursor alone";
}

} // namespace

/*
 * Checks a check box frame that is bound to a boolean by pointer. A click flips the boolean in
 * place and asks for a repaint, and painting reads it again, so no command passes between them.
 * The tests cover the size, the clicks and the pixels of the tick.
 */
#include "ui/frames/frame_check_box.h"

#include <gtest/gtest.h>

#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"
#include "support/test_labels.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::FramePicture;
using QV::Test::LayoutFrame;
using QV::Test::PixelOf;

class FrameCheckBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }

    FakeFrameParent parent;
    bool setting = false;
    FrameCheckBox box{&parent, &setting, L"Show histogram"};
};

QV_SUITE_STARTS_THREADS(FrameCheckBoxTest);

TEST_F(FrameCheckBoxTest, IsFourPixelsHigherThanItsLabelAndSpansThePlace)
{
    LayoutFrame(box, RECT{10, 20, 200, 300});
    QV::CRender render;
    render.Create(RECT{0, 0, 1, 1}, nullptr);
    // The label's height depends on the font, so it is measured here instead of being written as a
    // number.
    const RECT label = render.MeasureText(RECT{26, 20, 200, 300}, box.label, 0, 5);
    EXPECT_EQ(box.rect.left, 10);
    EXPECT_EQ(box.rect.right, 200);
    EXPECT_EQ(box.rect.bottom, 20 + 4 + (label.bottom - label.top));
}

// The click toggles the bound setting itself and repaints; nothing is sent.
TEST_F(FrameCheckBoxTest, AClickTogglesTheBoundSetting)
{
    LayoutFrame(box, RECT{10, 20, 200, 300});
    // x = 5 is left of the frame, which starts at 10: no toggle and no repaint.
    box.OnLButtonUp(POINT{5, 25});
    EXPECT_FALSE(setting);
    EXPECT_TRUE(parent.invalidated.empty());
    box.OnLButtonUp(POINT{15, 25});
    EXPECT_TRUE(setting);
    EXPECT_EQ(parent.invalidated.size(), 1u);
    // The label takes clicks just as the box does; this second one switches the setting back.
    box.OnLButtonUp(POINT{150, 25});
    EXPECT_FALSE(setting);
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(FrameCheckBoxTest, DrawsTheTickOnlyWhenSet)
{
    LayoutFrame(box, RECT{10, 20, 200, 300});
    // Leaves out the outline, which starts at 10, 20 and has the text colour even when unticked.
    const RECT inside{11, 21, 23, 33};  // within the box's frame
    FramePicture off(220, 60);
    off.Paint(box);
    const uint32_t window = PixelOf(QV::RenderColors.Window);
    EXPECT_EQ(off.At(16, 26), window);
    EXPECT_EQ(off.At(10, 20), PixelOf(QV::RenderColors.WindowText));
    int ticked = 0;
    // Set without a click, which shows that painting looks at the bound value and keeps no copy.
    setting = true;
    FramePicture on(220, 60);
    on.Paint(box);
    for (LONG y = inside.top; y < inside.bottom; ++y)
        for (LONG x = inside.left; x < inside.right; ++x) {
            EXPECT_EQ(off.At(x, y), window) << x << "," << y;
            ticked += on.At(x, y) != window;
        }
    // A loose lower bound: the exact shape of the tick is left open.
    EXPECT_GT(ticked, 8);
    EXPECT_GT(on.CountInk(RECT{26, 20, 200, box.rect.bottom}), 0) << "the label";
}

} // namespace

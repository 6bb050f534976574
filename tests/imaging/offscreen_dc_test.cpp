/*
 * Checks the buffer an OffscreenDC draws into: which rectangle it covers, that BlitToTarget
 * carries its pixels to the target, and that CopyFrom lines up two buffers by their shared logical
 * coordinates. Colours go in as COLORREF, red lowest, and are read back with red highest.
 */
#include "imaging/offscreen_dc.h"

#include <gtest/gtest.h>

#include "imaging/draw_target.h"
#include "pixel_fixtures.h"

namespace {

using namespace QV;

TEST(OffscreenDC, CoversTheRectangleOrTheTargetsClipBoxAndReachesTheTarget)
{
    MemoryDrawTarget target(8, 6);
    target.SetClipBox(RECT{2, 1, 6, 4});
    OffscreenDC whole(&target, nullptr);
    ASSERT_TRUE(whole.IsValid());
    EXPECT_EQ(whole.GetRect().left, 2);
    EXPECT_EQ(whole.GetRect().bottom, 4);
    whole.GetRender().Fill(nullptr, RGB(0x10, 0x20, 0x30));
    whole.BlitToTarget();
    EXPECT_EQ(target.GetPixel(2, 1) & 0xFFFFFF, 0x102030u);
    // Pixel (1, 1) lies left of the clip box, which starts at x = 2, so it stays untouched.
    EXPECT_EQ(target.GetPixel(1, 1), 0u);

    const RECT part{4, 2, 5, 3};
    EXPECT_EQ(OffscreenDC(&target, &part).GetRect().right, 5);
    const RECT empty{4, 2, 4, 3};
    EXPECT_FALSE(OffscreenDC(&target, &empty).IsValid());
    EXPECT_FALSE(OffscreenDC(nullptr, nullptr).IsValid());
}

TEST(OffscreenDC, CopyFromTakesTheOverlapInLogicalCoordinates)
{
    const RECT a{0, 0, 4, 4};
    const RECT b{2, 2, 6, 6};
    OffscreenDC to(nullptr, &a);
    OffscreenDC from(nullptr, &b);
    to.GetRender().Fill(nullptr, 0x000011);
    from.GetRender().Fill(nullptr, 0x000022);
    // The rectangles overlap from (2, 2) to (4, 4), so surface pixel (2, 2) of one takes pixel (0,
    // 0) of the other.
    to.CopyFrom(from);
    RenderSurface& surface = to.GetRender().GetSurface();
    EXPECT_EQ(QV::Test::PixelAt(surface, 1, 1) & 0xFFFFFF, 0x110000u);
    EXPECT_EQ(QV::Test::PixelAt(surface, 2, 2) & 0xFFFFFF, 0x220000u);
    EXPECT_EQ(QV::Test::PixelAt(surface, 3, 3) & 0xFFFFFF, 0x220000u);
    EXPECT_EQ(QV::Test::PixelAt(surface, 3, 1) & 0xFFFFFF, 0x110000u);
}

} // namespace

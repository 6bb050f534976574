/*
 * Lays out and paints FrameImage and FrameHistorgram without a window and compares rectangles and
 * single pixels. An image is filled, laid out and then painted, since the place it is drawn into
 * comes from Layout. The histogram works differently: Update draws the counts into its own
 * picture, which the test reads directly, and its layout is checked apart from that.
 */
#include "ui/frames/frame_image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/pixel_operations.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::FramePicture;
using QV::Test::LayoutFrame;
using QV::Test::SameRect;
using QV::Test::ToString;

class FrameImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }
    FakeFrameParent parent;
};

TEST_F(FrameImageTest, APictureIsFittedToTheWidthOrCentred)
{
    // The place is 200 wide. 400 x 300 is halved to 200 x 150; 100 x 50 keeps its size and moves
    // right by (200 - 100) / 2 = 50; 201 x 1 scales to a height just under 1 and still gets one
    // row.
    const struct {
        int width;
        int height;
        RECT expected;
    } cases[] = {
        {400, 300, {10, 20, 210, 170}},  // shrunk to the width
        {100, 50, {60, 20, 160, 70}},    // kept, moved right by half the spare room
        {200, 80, {10, 20, 210, 100}},   // exactly as wide
        {201, 1, {10, 20, 210, 21}},
    };
    for (const auto& c : cases) {
        FrameImage frame(&parent);
        frame.image.Create(c.width, c.height, QV::PixelFormat32);
        LayoutFrame(frame, RECT{10, 20, 210, 400});
        EXPECT_TRUE(SameRect(frame.rect, c.expected)) << c.width << "x" << c.height << " " << ToString(frame.rect);
    }
    FrameImage empty(&parent);
    LayoutFrame(empty, RECT{10, 20, 210, 400});
    EXPECT_TRUE(SameRect(empty.rect, RECT{10, 20, 210, 20})) << "no picture, no height";
}

TEST_F(FrameImageTest, ThePictureIsDrawnIntoItsPlace)
{
    FrameImage frame(&parent);
    // The page shares its pixels with frame.image, so writing through it fills the frame's
    // picture.
    const QV::Page page = frame.image.Create(80, 40, QV::PixelFormat32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            reinterpret_cast<uint32_t*>(page.GetRow(y))[x] = 0x00FF00;
    LayoutFrame(frame, RECT{0, 0, 40, 40});
    FramePicture picture(40, 40);
    picture.Paint(frame);
    // Shrunk to the place's width: (0, 0, 40, 20), green give or take the
    // scaling's rounding.
    auto green = [&](int x, int y) { return picture.At(x, y) >> 8 == 0xFF || picture.At(x, y) >> 8 == 0xFE; };
    EXPECT_TRUE(green(0, 0)) << std::hex << picture.At(0, 0);
    EXPECT_TRUE(green(39, 19)) << std::hex << picture.At(39, 19);
    EXPECT_EQ(picture.At(20, 25), picture.Background());
}

// Rows count up from the picture's bottom; bars grow with the square root of
// the count, the largest filling the height, table 0 in the low byte.
TEST_F(FrameImageTest, HistogramBarsGrowWithTheSquareRootOfTheCount)
{
    QV::ImageHistograms record;
    // A bar has 100 x sqrt(count / Max) rows: a count of 25 gives 100 x sqrt(25 / 400) = 25.
    record.Max = 400;
    record.Blue[0] = 400;   // 100 rows
    record.Green[0] = 100;  // 50 rows
    record.Red[1] = 25;     // 25 rows
    record.Red[2] = 1;      // 5 rows
    FrameHistorgram histogram(&parent);
    histogram.data = &record;
    histogram.Update();
    const QV::Page page = histogram.picture.GetFirstPage();
    auto pixel = [&](int x, int row) { return reinterpret_cast<const uint32_t*>(page.GetRow(99 - row))[x]; };
    // Bars are probed at their last row and, where there is one, at the row above. In column 0
    // blue and green overlap up to row 49, and blue stands alone from row 50.
    const struct {
        int x;
        int row;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0xFF00FFFF},  {0, 49, 0xFF00FFFF}, {0, 50, 0xFF0000FF}, {0, 99, 0xFF0000FF},
        {1, 24, 0xFFFF0000}, {1, 25, 0xFF000000}, {2, 4, 0xFFFF0000},  {2, 5, 0xFF000000},
        {3, 0, 0xFF000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.x, c.row), c.expected) << "column " << c.x << " row " << c.row;

    // The counts stay as they were, so scaling them by this maximum would divide by zero.
    record.Max = 0;
    histogram.Update();
    EXPECT_EQ(pixel(0, 0), 0xFF000000u) << "a maximum of 0 leaves the picture black";

    LayoutFrame(histogram, RECT{5, 6, 300, 400});
    EXPECT_TRUE(SameRect(histogram.rect, RECT{5, 6, 300, 86}));
}

} // namespace

/*
 * Checks how the resize filter gets from typed sizes to a page of the new size. GetTargetSize
 * turns the typed width and height into pixels by unit and resolution, fits them to the source's
 * aspect if asked, and holds the result between 1 and 65535. Apply then scales the pages with the
 * chosen method and stores the resolution in the result's properties. The last test checks that a
 * cancelled status makes Apply fail.
 */
#include "imaging/filters/filter_resize.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "imaging/image.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class CFilterResizeTest : public fx::HeapBalanced {};

// The defaults describe a size in pixels without a resolution, since a pelsPerMeter of 0 stands
// for none. Both axes get the same value.
CFilterResize Target(int width, int height, bool keepAspect, int type = CFilterResize::kPixels, int pelsPerMeter = 0)
{
    CFilterResize filter;
    filter.Width = width;
    filter.Height = height;
    filter.KeepAspect = keepAspect;
    filter.Type = type;
    filter.XPelsPerMeter = filter.YPelsPerMeter = pelsPerMeter;
    return filter;
}

TEST_F(CFilterResizeTest, TargetSizeByUnitResolutionAndAspect)
{
    // With the aspect kept, the typed size is a box to fit into. 1000 × 500 in 640 × 480 is bound
    // by its width and gives 640 × 320; 500 × 1000 is bound by its height and gives 240 × 480.
    // Units multiply by the truncated figure: 4 inches × 72 = 288, 10 centimetres × 28 = 280. For
    // the sliver, 1 × 640 / 100000 would be 0 and is raised to 1.
    const struct {
        const char* what;
        CFilterResize filter;
        SIZE source;
        SIZE expected;
    } cases[] = {
        {"pixels, aspect kept, wide source", Target(640, 480, true), {1000, 500}, {640, 320}},
        {"pixels, aspect kept, tall source", Target(640, 480, true), {500, 1000}, {240, 480}},
        {"pixels, stretched", Target(640, 480, false), {1000, 500}, {640, 480}},
        {"inches at 72 per inch", Target(4, 3, false, CFilterResize::kInches, 2835), {10, 10}, {288, 216}},
        {"centimetres at 28 per centimetre", Target(10, 2, false, CFilterResize::kCentimetres, 2835), {10, 10},
         {280, 56}},
        {"an unknown unit is pixels", Target(33, 44, false, 7, 2835), {10, 10}, {33, 44}},
        // Resolutions of 0 count as 72 per inch.
        {"inches without a resolution", Target(4, 3, false, CFilterResize::kInches, 0), {10, 10}, {288, 216}},
        {"centimetres without a resolution", Target(1, 1, false, CFilterResize::kCentimetres, 0), {10, 10},
         {28, 28}},
        // Sizes below 1 become 1; none passes the largest side.
        {"zero size", Target(0, -5, false), {10, 10}, {1, 1}},
        {"huge typed size", Target(INT_MAX, INT_MAX, false), {10, 10}, {65535, 65535}},
        {"huge inches and resolution", Target(60000, 2, false, CFilterResize::kInches, INT_MAX), {10, 10},
         {65535, 65535}},
        {"a sliver keeps a pixel", Target(640, 480, true), {100000, 1}, {640, 1}},
        {"a tall sliver", Target(640, 480, true), {1, 100000}, {1, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SIZE size = c.filter.GetTargetSize(c.source.cx, c.source.cy);
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
    }
}

TEST_F(CFilterResizeTest, ApplyScalesByEachMethodAndSetsTheResolution)
{
    Image source;
    fx::FillPage(source, RECT{0, 0, 40, 20}, PixelFormat24, fx::Colour);
    fx::AddDescription(source);
    // 0 and 16 are the ends of the method list; 99 and -4 lie outside it and must still give a
    // scaled image.
    for (int method : {0, 1, 5, 16, 99, -4}) {
        SCOPED_TRACE(method);
        CFilterResize filter = Target(10, 10, true);
        filter.Filter = method;  // out of the list only through a caller: held to it
        // Only the horizontal value is set. The vertical one stays 0, so the result must carry the
        // default for that axis alone.
        filter.XPelsPerMeter = 5000;
        Image result;
        ASSERT_TRUE(filter.Apply(source, result, nullptr));
        ASSERT_EQ(result.Pages.size(), 1u);
        // 40 × 20 fitted into 10 × 10 with its aspect kept is 10 × 5.
        EXPECT_EQ(result.Pages[0].GetWidth(), 10);
        EXPECT_EQ(result.Pages[0].GetHeight(), 5);
        EXPECT_EQ(result.Properties.XPelsPerMeter, 5000);
        EXPECT_EQ(result.Properties.YPelsPerMeter, CFilterResize::kDefaultPelsPerMeter);
        fx::ExpectDescriptionCopied(source, result, false);
    }
}

TEST_F(CFilterResizeTest, TheResamplerCanBeCancelled)
{
    Image source;
    fx::FillPage(source, RECT{0, 0, 40, 20}, PixelFormat24, fx::Colour);
    CFilterResize filter = Target(20, 10, false);
    filter.Filter = 14;
    fx::RecordingStatus status;
    // Set before Apply starts, so the first time the status is asked it already says cancelled.
    status.cancelled = true;
    Image result;
    EXPECT_FALSE(filter.Apply(source, result, &status));
}

} // namespace

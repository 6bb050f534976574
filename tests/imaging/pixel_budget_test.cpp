/*
 * Checks the limits on the number of pixels an image may have, both in the plain functions
 * CheckPixelBudget and AnimationFitsBudget and in the sinks that create an image's pages. A page
 * over the limit makes a sink throw image_too_large, with a message naming the size, before the
 * page's memory is taken. For an animation the limit applies to the canvas around its frames times
 * their count.
 */
#include "imaging/pixel_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/heap_counters.h"
#include "base/search_criteria.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/image_stream_thumbnail.h"

namespace {

using namespace QV;

TEST(PixelBudget, RefusesSizesOverTheBudgetNamingThem)
{
    // The image budget is 134217728 pixels, as the case one above it shows, and a size equal to it
    // passes. A zero side passes however long the other is, while a negative side is refused even
    // though its product is below the budget.
    const struct {
        int64_t width, height, budget;
        const char* error;  // null: within the budget
    } cases[] = {
        {25200, 33300, kMostImagePixels, "25200x33300 pixels: too large to open"},
        {1, kMostImagePixels, kMostImagePixels, nullptr},
        {1, kMostImagePixels + 1, kMostImagePixels, "1x134217729 pixels: too large to open"},
        {INT32_MAX, INT32_MAX, kMostImagePixels, "2147483647x2147483647 pixels: too large to open"},
        {0, INT32_MAX, kMostImagePixels, nullptr},
        {-1, 5, kMostImagePixels, "-1x5 pixels: too large to open"},
        {8192, 8192, kMostThumbnailPixels, nullptr},
        {8192, 8193, kMostThumbnailPixels, "8192x8193 pixels: too large to open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        if (c.error == nullptr) {
            EXPECT_NO_THROW(CheckPixelBudget(c.width, c.height, c.budget));
            continue;
        }
        try {
            CheckPixelBudget(c.width, c.height, c.budget);
            ADD_FAILURE() << "accepted";
        } catch (const image_too_large& error) {
            EXPECT_STREQ(error.what(), c.error);
            EXPECT_EQ(error.detail(), c.error);
        }
    }
}

// The sinks refuse a page over their budget before allocating it; the
// thumbnail sink, which the folder's worker fills unasked, has the smaller one.
TEST(PixelBudget, SinksRefuseAPageOverTheirBudgetBeforeAllocating)
{
    const int64_t before = ImageHeapBytes.load();
    Image image;
    {
        ImageStream<IImageStream, 0> sink(image);
        EXPECT_THROW(sink.CreatePage(RECT{0, 0, 20000, 10000}, PixelFormat32, true), image_too_large);
    }
    {
        SearchCriteria criteria;
        ImageStreamThumbnail<IImageStream> sink(image, criteria, 160, 120);
        // 80 million pixels would pass the image budget but not the thumbnail one, which takes
        // 8192 × 8192 = 67108864 and not a row more.
        EXPECT_THROW(sink.CreatePage(RECT{0, 0, 10000, 8000}, PixelFormat24, true), image_too_large);
        EXPECT_NO_THROW(sink.CreatePage(RECT{0, 0, 4096, 4096}, PixelFormat24, true));
    }
    image.Free();
    EXPECT_TRUE(image.Pages.empty());
    EXPECT_EQ(ImageHeapBytes.load(), before);
}

// Tiny frames placed far apart are composed on the whole canvas between them:
// the standard sink refuses the frame that takes the frames' canvas, times
// their count, over the budget, before it makes that frame. A still image's
// pages are not composed, and pass.
TEST(PixelBudget, TheImageSinkRefusesAnAnimationWhoseComposedFramesExceedTheBudget)
{
    // In the first case two frames need a canvas of 8001 × 1, but the third makes it 8001 × 8001,
    // and 64016001 × 3 = 192048003 is over the budget, so the fourth is not reached. In the second
    // the canvas alone is too large, and the message gives no frame count. The near frames need
    // 3001 × 3001 × 3 = 27018003.
    const struct {
        const char* name;
        uint32_t flags;
        std::vector<POINT> places;  // of 1 x 1 frames
        const char* error;          // null: all frames taken
    } cases[] = {
        {"four far apart", ImageFlagAnimated, {{0, 0}, {8000, 0}, {0, 8000}, {8000, 8000}},
         "8001x8001 pixels x 3 frames: too large to open"},
        {"two at the corners", ImageFlagAnimated, {{0, 0}, {65534, 65534}}, "65535x65535 pixels: too large to open"},
        {"near each other", ImageFlagAnimated, {{0, 0}, {3000, 3000}, {0, 3000}}, nullptr},
        {"a still image's pages", 0, {{0, 0}, {8000, 0}, {0, 8000}, {8000, 8000}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = ImageHeapBytes.load();
        Image image;
        {
            ImageStream<IImageStream, 0> sink(image);
            // Set before the first page, because the sink weighs the frames together only for an
            // animation.
            sink.AddImageFlags(c.flags);
            try {
                for (const POINT& at : c.places)
                    sink.CreatePage(RECT{at.x, at.y, at.x + 1, at.y + 1}, PixelFormat8, true);
                EXPECT_EQ(c.error, nullptr) << "accepted";
                EXPECT_EQ(image.Pages.size(), c.places.size());
            } catch (const image_too_large& error) {
                ASSERT_NE(c.error, nullptr) << error.what();
                EXPECT_STREQ(error.what(), c.error);
            }
        }
        // Only the tiny frames may have been allocated; a composed canvas would take far more than
        // this 1 MiB.
        EXPECT_LT(ImageHeapBytes.load() - before, 1 << 20);
        image.Free();
    }
}

TEST(PixelBudget, AnAnimationFitsWhenItsComposedFramesDo)
{
    // 8192 × 8192 × 2 is exactly 134217728 and fits; a third frame does not. A zero side needs no
    // pixels whatever the count, while a negative side or count is refused.
    const struct {
        int64_t width, height, frames;
        bool fits;
    } cases[] = {
        {1, 1, kMostImagePixels, true},     {1, 1, kMostImagePixels + 1, false},
        {8192, 8192, 2, true},              {8192, 8192, 3, false},
        {0, INT32_MAX, INT32_MAX, true},    {INT32_MAX, INT32_MAX, 1, false},
        {-1, 1, 1, false},                  {1, 1, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnimationFitsBudget(c.width, c.height, c.frames), c.fits)
            << c.width << "x" << c.height << " x " << c.frames;
}

} // namespace

#include "imaging/pixel_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/heap_counters.h"
#include "base/search_criteria.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/image_stream_thumbnail.h"

namespace {

using namespace QV;

TEST(PixelBudget, RefusesSizesOverTheBudgetNamingThem)
{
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
        EXPECT_THROW(sink.CreatePage(RECT{0, 0, 10000, 8000}, PixelFormat24, true), image_too_large);
        EXPECT_NO_THROW(sink.CreatePage(RECT{0, 0, 4096, 4096}, PixelFormat24, true));
    }
    image.Free();
    EXPECT_TRUE(image.Pages.empty());
    EXPECT_EQ(ImageHeapBytes.load(), before);
}

} // namespace

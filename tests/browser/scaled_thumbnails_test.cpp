#include "browser/scaled_thumbnails.h"

#include <gtest/gtest.h>

#include "imaging/image.h"

namespace {

using namespace QV;

// A thumbnail is scaled once for its cell; a new thumbnail, part, size or
// arithmetic scales it again, and each item keeps one picture.
TEST(ScaledThumbnailsTest, AnItemIsScaledAgainOnlyWhenWhatItShowsChanges)
{
    Image first;
    const Page page = first.Create(40, 30, PixelFormat24);
    Image second;
    const Page reloaded = second.Create(40, 30, PixelFormat24);
    const int item = 0;
    const int other = 0;
    const RECT crop{5, 0, 35, 30};
    ScaledThumbnails scaled;
    const struct {
        const char* name;
        const void* item;
        const Page* page;
        RECT source;
        SIZE size;
        PixelArithmetic arithmetic;
        std::size_t scaledAfter;
    } steps[] = {
        {"the first paint", &item, &page, crop, {16, 16}, PixelArithmetic::Plain, 1},
        {"the next paint", &item, &page, crop, {16, 16}, PixelArithmetic::Plain, 1},
        {"another item", &other, &page, crop, {16, 16}, PixelArithmetic::Plain, 2},
        {"a new cell size", &item, &page, crop, {20, 20}, PixelArithmetic::Plain, 3},
        {"another part", &item, &page, RECT{0, 0, 30, 30}, {20, 20}, PixelArithmetic::Plain, 4},
        {"the other arithmetic", &item, &page, RECT{0, 0, 30, 30}, {20, 20}, PixelArithmetic::Mmx, 5},
        {"a reloaded thumbnail", &item, &reloaded, RECT{0, 0, 30, 30}, {20, 20}, PixelArithmetic::Mmx, 6},
        {"and its next paint", &item, &reloaded, RECT{0, 0, 30, 30}, {20, 20}, PixelArithmetic::Mmx, 6},
    };
    for (const auto& step : steps) {
        const ScaledPagePart& part = scaled.Get(step.item, *step.page, step.source, step.size, step.arithmetic);
        EXPECT_EQ(part.width, step.size.cx) << step.name;
        EXPECT_EQ(part.height, step.size.cy) << step.name;
        EXPECT_EQ(scaled.GetScaledCount(), step.scaledAfter) << step.name;
    }
    EXPECT_EQ(scaled.GetCount(), 2u);
    // Each kept picture holds its thumbnail's record (besides the image and
    // the variable here) until it is replaced or forgotten.
    EXPECT_EQ(page.RefCount(), 3);
    EXPECT_EQ(reloaded.RefCount(), 3);
    scaled.Clear();
    EXPECT_EQ(scaled.GetCount(), 0u);
    EXPECT_EQ(page.RefCount(), 2);
    EXPECT_EQ(reloaded.RefCount(), 2);
}

}  // namespace

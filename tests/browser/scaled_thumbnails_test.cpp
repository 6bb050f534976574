#include "browser/scaled_thumbnails.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/image.h"
#include "support/test_labels.h"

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

// Pictures made beforehand for many items at once (on several threads) are
// those Get makes for each alone; Get then copies them, and a second
// preparation makes only what changed.
TEST(ScaledThumbnailsTest, PicturesPreparedTogetherAreThoseGetMakes)
{
    constexpr int kItems = 150;
    std::vector<Image> images(kItems);
    std::vector<ScaledThumbnails::Wanted> wanted;
    for (int i = 0; i < kItems; ++i) {
        const Page page = images[i].Create(40 + i % 7, 30 + i % 5, PixelFormat24);
        for (int y = 0; y < page.GetHeight(); ++y)
            for (int x = 0; x < page.GetWidth() * 3; ++x)
                page.GetRow(y)[x] = static_cast<uint8_t>(x * 7 + y * 13 + i);
        const RECT source{i % 3, 0, page.GetWidth() - i % 4, page.GetHeight()};
        wanted.push_back({&images[i], page, source, SIZE{12 + i % 9, 12 + i % 6}, PixelArithmetic::Plain});
    }
    ScaledThumbnails alone;
    ScaledThumbnails prepared;
    prepared.Prepare(wanted);
    EXPECT_EQ(prepared.GetScaledCount(), static_cast<std::size_t>(kItems));
    for (const ScaledThumbnails::Wanted& one : wanted) {
        const ScaledPagePart& expected = alone.Get(one.item, one.page, one.source, one.size, one.arithmetic);
        ASSERT_TRUE(prepared.Holds(one.item, one.page, one.source, one.size, one.arithmetic));
        const ScaledPagePart& part = prepared.Get(one.item, one.page, one.source, one.size, one.arithmetic);
        EXPECT_EQ(part.width, expected.width);
        EXPECT_EQ(part.height, expected.height);
        EXPECT_EQ(part.composite, expected.composite);
        EXPECT_EQ(part.pixels, expected.pixels) << "item " << (static_cast<const Image*>(one.item) - images.data());
    }
    EXPECT_EQ(prepared.GetScaledCount(), static_cast<std::size_t>(kItems));
    // A new cell size for every third item: only those are made again.
    for (std::size_t i = 0; i < wanted.size(); i += 3)
        wanted[i].size.cx += 1;
    prepared.Prepare(wanted);
    EXPECT_EQ(prepared.GetScaledCount(), static_cast<std::size_t>(kItems + (kItems + 2) / 3));
    EXPECT_EQ(prepared.GetCount(), static_cast<std::size_t>(kItems));
}
QV_TEST_STARTS_THREADS(ScaledThumbnailsTest, PicturesPreparedTogetherAreThoseGetMakes);

}  // namespace

#include "imaging/row_resampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/process_globals.h"
#include "base/status.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;

class RowResamplerTest : public Test::HeapBalanced {};

// A page of random pixels in `format` (a grey page has its grey ramp).
Image RandomImage(int width, int height, PixelFormat format, unsigned seed)
{
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, width, height}, format);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.GetRow(y);
        for (int64_t i = 0; i < page.GetStride(); ++i)
            row[i] = static_cast<uint8_t>(random());
    }
    return image;
}

// The rows handed over one at a time through a band of four rows, as a
// decoder hands them: the band is refilled, each row once, from the top.
Image Streamed(const Page& source, SIZE output, int kernel)
{
    Image bandOfFour;
    const Page rows = bandOfFour.CreatePage(RECT{0, 0, source.GetWidth(), 4}, source.GetFormat());
    std::memcpy(rows.GetPalette(), source.GetPalette(), 4 * static_cast<std::size_t>(rows.GetPaletteSize()));
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(rows);
    Image result;
    RowResampler resampler(SIZE{source.GetWidth(), source.GetHeight()}, output, kernel, result);
    for (int y = 0; y < source.GetHeight(); ++y) {
        EXPECT_FALSE(resampler.IsComplete());
        std::memcpy(rows.GetRow(y % 4), source.GetRow(y), static_cast<std::size_t>(source.GetStride()));
        resampler.AddRow(*lock, y % 4);
    }
    EXPECT_TRUE(resampler.IsComplete());
    return result;
}

// Rows streamed through the resampler give, byte for byte, what the
// whole-page resampler gives: reductions that keep few rows in the ring and
// reductions that keep many, enlargements, single pixels, the kernel that
// takes the nearest pixel between samples and those with negative lobes.
TEST_F(RowResamplerTest, StreamedRowsGiveWhatTheWholePageGives)
{
    const struct {
        int width, height;
        int outputWidth, outputHeight;
        int kernel;
        PixelFormat format;
    } cases[] = {
        {300, 200, 160, 107, 13, PixelFormat24},  // Lanczos, less than half
        {301, 203, 37, 25, 13, PixelFormat24},    // about an eighth
        {40, 900, 7, 11, 15, PixelFormat24},      // a tall reduction: a deep ring
        {37, 23, 10, 7, 0, PixelFormat24},        // "Box Point"
        {37, 23, 11, 9, 2, PixelFormat24},        // "Box Small"
        {5, 4, 13, 9, 3, PixelFormat24},          // an enlargement
        {17, 6, 40, 30, 12, PixelFormat24},       // an enlargement past two times
        {1, 1, 1, 1, 8, PixelFormat24},
        {9, 1, 3, 1, 10, PixelFormat24},
        {120, 90, 61, 45, 11, PixelFormat8GrayScale},
        {120, 90, 61, 45, 14, PixelFormat32Alpha},  // composited over the background, as the resampler reads
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.outputWidth << "x"
                                        << c.outputHeight << " kernel " << c.kernel);
        const Image source = RandomImage(c.width, c.height, c.format, seed++);
        Image expected;
        ASSERT_TRUE(Image::Resample(SIZE{c.outputWidth, c.outputHeight}, c.kernel, source, expected, g_NullStatus));
        const Image streamed = Streamed(source.GetFirstPage(), SIZE{c.outputWidth, c.outputHeight}, c.kernel);
        ASSERT_EQ(streamed.Pages.size(), 1u);
        const Page ours = streamed.GetFirstPage();
        const Page theirs = expected.GetFirstPage();
        ASSERT_EQ(ours.GetRect().right, theirs.GetRect().right);
        ASSERT_EQ(ours.GetRect().bottom, theirs.GetRect().bottom);
        ASSERT_EQ(ours.GetFormat(), theirs.GetFormat());
        for (int y = 0; y < c.outputHeight; ++y)
            ASSERT_EQ(std::memcmp(ours.GetRow(y), theirs.GetRow(y), static_cast<std::size_t>(ours.GetStride())), 0)
                << "row " << y;
    }
}

// Rows past the page's height change nothing.
TEST_F(RowResamplerTest, RowsPastTheLastAreIgnored)
{
    const Image source = RandomImage(30, 20, PixelFormat24, 9);
    Image expected;
    ASSERT_TRUE(Image::Resample(SIZE{12, 8}, 13, source, expected, g_NullStatus));
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(source.GetFirstPage());
    Image result;
    RowResampler resampler(SIZE{30, 20}, SIZE{12, 8}, 13, result);
    for (int y = 0; y < 20; ++y)
        resampler.AddRow(*lock, y);
    resampler.AddRow(*lock, 0);
    ASSERT_TRUE(resampler.IsComplete());
    const Page ours = resampler.GetPage();
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(ours.GetRow(y), expected.GetFirstPage().GetRow(y), static_cast<std::size_t>(ours.GetStride())), 0);
}

} // namespace

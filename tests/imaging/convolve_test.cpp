/*
 * Checks Image::Convolve, which runs a 3 x 3 kernel over the pages of one image and puts the
 * results into another. Sources are built by AddPage and Flat, and results are read back through
 * RenderedRows as 0xRRGGBB values, top row first. Each channel is the weighted sum of nine pixels,
 * divided, then biased, then clamped to 0..255; the outermost rows and columns lack neighbours and
 * are copied. Cancelling through the status returns false and leaves a partly filtered result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/page_pixels.h"

namespace {

using namespace QV;
using Values = std::vector<uint32_t>;

class ConvolveTest : public Test::HeapBalanced {};

constexpr ConvolutionKernel kIdentity = {0, 0, 0, 0, 1, 0, 0, 0, 0};
// The first weight falls on the upper left neighbour and the last on the lower right one; the
// cancelling test depends on this. The weights add up to 0, so a flat area leaves just the bias.
constexpr ConvolutionKernel kEmboss = {-1, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr ConvolutionKernel kBoxSum = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Rows count from 0 at the page's own top, wherever rect lies in the image. The returned Page
// refers to the record in the image, so a test can still set attributes through it.
Page AddPage(Image& image, const RECT& rect, const std::vector<Values>& rows, PixelFormat format = PixelFormat24)
{
    const Page page = image.CreatePage(rect, format);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    for (std::size_t y = 0; y < rows.size(); ++y)
        lock->SetLine(rows[y].data(), static_cast<int>(y), 0, static_cast<int>(rows[y].size()));
    return page;
}

std::vector<Values> Flat(int width, int height, uint32_t value)
{
    return std::vector<Values>(static_cast<std::size_t>(height), Values(static_cast<std::size_t>(width), value));
}

TEST_F(ConvolveTest, SmallPagesKeepTheirBordersAndChangeTheInterior)
{
    struct Case {
        const char* name;
        std::vector<Values> source;
        ConvolutionKernel kernel;
        int32_t divisor;
        int32_t bias;
        std::vector<Values> expected;
    };
    const std::vector<Values> ramp = {{0x000000, 0x010101, 0x020202},
                                      {0x030303, 0x040404, 0x050505},
                                      {0x060606, 0x070707, 0x080808}};
    // The centre of the ramp sums 0 to 8, which is 36, and 36 / 9 + 1 = 5. A page less than three
    // pixels wide or high has no interior, so the single row ignores even a bias of 100.
    const Case cases[] = {
        {"2 x 2 is a copy", {{0x102030, 0x405060}, {0x708090, 0xA0B0C0}}, kBoxSum, 9, 0,
         {{0x102030, 0x405060}, {0x708090, 0xA0B0C0}}},
        {"3 x 3: only the centre", ramp, kBoxSum, 9, 1,
         {{0x000000, 0x010101, 0x020202}, {0x030303, 0x050505, 0x050505}, {0x060606, 0x070707, 0x080808}}},
        {"emboss on flat grey", Flat(4, 4, 0x646464), kEmboss, 0, 127,
         {{0x646464, 0x646464, 0x646464, 0x646464},
          {0x646464, 0x7F7F7F, 0x7F7F7F, 0x646464},
          {0x646464, 0x7F7F7F, 0x7F7F7F, 0x646464},
          {0x646464, 0x646464, 0x646464, 0x646464}}},
        {"one row", {{0x010203, 0x040506, 0x070809}}, kBoxSum, 1, 100, {{0x010203, 0x040506, 0x070809}}},
    };
    for (const Case& c : cases) {
        Image source;
        AddPage(source, RECT{0, 0, static_cast<LONG>(c.source[0].size()), static_cast<LONG>(c.source.size())},
                c.source);
        Image result;
        ASSERT_TRUE(Image::Convolve(source, result, c.kernel, c.divisor, c.bias, g_NullStatus)) << c.name;
        ASSERT_EQ(result.Pages.size(), 1u) << c.name;
        EXPECT_EQ(result.GetFirstPage().GetFormat(), PixelFormat24) << c.name;
        EXPECT_EQ(QV::Test::RenderedRows(result.GetFirstPage()), c.expected) << c.name;
    }
}

TEST_F(ConvolveTest, DivisorsBelowTwoDoNotDivideAndResultsClamp)
{
    // The centre of a 3 x 3 page whose every channel is 10: the box sum is 90.
    struct Case {
        ConvolutionKernel kernel;
        int32_t divisor;
        int32_t bias;
        uint32_t centre;
    };
    const ConvolutionKernel negative = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The bias comes after the division: 90 / 9 + 3 = 13. Clamping comes last: 90 + 200 is cut to
    // 255 and -90 + 50 to 0. Rounding down instead of toward zero would turn the 8 into a 7.
    const Case cases[] = {
        {kBoxSum, 0, 0, 90},    {kBoxSum, 1, 0, 90},    {kBoxSum, -4, 0, 90}, {kBoxSum, 2, 0, 45},
        {kBoxSum, 9, 3, 13},    {kBoxSum, 1, 200, 255}, {negative, 1, 50, 0}, {negative, 1, 100, 10},
        {negative, 4, 30, 8},   // -90 / 4 truncates toward zero to -22
        {kIdentity, 0, -11, 0},
    };
    for (const Case& c : cases) {
        Image source;
        AddPage(source, RECT{0, 0, 3, 3}, Flat(3, 3, 0x0A0A0A));
        Image result;
        ASSERT_TRUE(Image::Convolve(source, result, c.kernel, c.divisor, c.bias, g_NullStatus));
        // Multiplying by 0x010101 repeats the grey value in all three channels: 13 becomes
        // 0x0D0D0D.
        EXPECT_EQ(QV::Test::RenderedRows(result.GetFirstPage())[1][1], c.centre * 0x010101)
            << "divisor " << c.divisor << " bias " << c.bias << " kernel[0] " << c.kernel[0];
    }
}

TEST_F(ConvolveTest, PagesAreMovedToTheOriginAndKeepTheirAttributes)
{
    Image source;
    Page first = AddPage(source, RECT{5, 7, 9, 10}, Flat(4, 3, 0x202020), PixelFormat8);
    first->FrameDelay = 100;
    first->BackgroundColor = 0x00FF00;
    first->TransparentColor = 3;
    first->Flags = PageFlagFrameDelay | 0x300;
    AddPage(source, RECT{6, 8, 8, 9}, Flat(2, 1, 0x000001));
    Image result;
    ASSERT_TRUE(Image::Convolve(source, result, kIdentity, 1, 0, g_NullStatus));
    ASSERT_EQ(result.Pages.size(), 2u);
    // Both pages move by the same (-5, -7), so the second keeps its offset of (1, 1) from the
    // first.
    const RECT a = result.Pages[0].GetRect(), b = result.Pages[1].GetRect();
    EXPECT_EQ((std::vector<LONG>{a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom}),
              (std::vector<LONG>{0, 0, 4, 3, 1, 1, 3, 2}));
    EXPECT_EQ(result.Pages[0]->FrameDelay, 100u);
    EXPECT_EQ(result.Pages[0]->BackgroundColor, 0x00FF00u);
    EXPECT_EQ(result.Pages[0]->TransparentColor, 3u);
    EXPECT_EQ(result.Pages[0]->Flags, PageFlagFrameDelay | 0x300);
}

TEST_F(ConvolveTest, CancellingCopiesTheRestAndStopsBeforeTheNextPage)
{
    Image source;
    std::vector<Values> rows = Flat(3, 6, 0x101010);
    // The bright pixels tell filtered rows from copied ones: filtering row 3 would turn its centre
    // from 0x80 into 0x10 - 0x10 = 0.
    rows[1][0] = rows[3][1] = 0x808080;
    AddPage(source, RECT{0, 0, 3, 6}, rows);
    AddPage(source, RECT{0, 0, 3, 6}, rows);

    QV::Test::RecordingStatus status;
    status.cancelAfterPolls = 1;  // after row 2
    Image result;
    EXPECT_FALSE(Image::Convolve(source, result, kEmboss, 0, 0, status));
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"1/6", L"2/6"}));
    // The second page is not even created, while the unfinished first one stays in the result.
    ASSERT_EQ(result.Pages.size(), 1u);
    const std::vector<Values> out = QV::Test::RenderedRows(result.GetFirstPage());
    EXPECT_EQ(out[2][1], 0u);  // 0x10 - 0x80 clamps to 0
    for (int y : {3, 4, 5})
        EXPECT_EQ(out[y], rows[y]) << "row " << y << " is copied";
}

} // namespace

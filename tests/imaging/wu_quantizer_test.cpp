/*
 * Checks that reducing pictures to 8-bit pages picks the right palette and pixel indices. Pages
 * are built with a known colour for each pixel and quantized as a whole image; the output is then
 * read as an index and its palette entry, so what counts is the colour a pixel ends up with. The
 * tests rely on one palette layout: mean colours from entry 0 on, at most 254 of them, and a grey
 * ramp in the entries left over. The remaining tests cover page rectangles, cancelling through a
 * status object, and sizes that strain 16-bit and 32-bit counters.
 */
#include "imaging/wu_quantizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;

class WuQuantizerTest : public Test::HeapBalanced {};

// A 24-bit page whose pixel (x, y) is colour(x, y) as 0x00RRGGBB.
template <typename Colour>
Page Make24(Image& image, const RECT& rect, Colour colour)
{
    const Page page = image.CreatePage(rect, PixelFormat24);
    for (int y = 0; y < page.GetHeight(); ++y) {
        // Rows store blue first, then green and red. colour gets coordinates within the page,
        // which start at 0 wherever rect lies.
        uint8_t* row = page.GetRow(y);
        for (int x = 0; x < page.GetWidth(); ++x) {
            const uint32_t c = colour(x, y);
            row[3 * x] = static_cast<uint8_t>(c);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    return page;
}

uint32_t Rendered(const Page& page, int x, int y)
{
    uint32_t value = 0;
    // RenderLine takes the row before the column. The top byte is masked off afterwards so that
    // the result compares with a palette entry.
    CImageLockBase::Create(page)->RenderLine(&value, y, x, 1);
    return value & 0xFFFFFF;
}

uint32_t GreyRamp(int i) { return static_cast<uint32_t>(i) * 0x010101; }

TEST_F(WuQuantizerTest, SingleColourGivesOneExactEntryAndKeepsTheRamp)
{
    Image input;
    Make24(input, RECT{0, 0, 5, 3}, [](int, int) { return 0x0AC84Du; });
    Image output;
    ASSERT_TRUE(WuQuantizer::QuantizeImage(input, output, nullptr));
    ASSERT_EQ(output.Pages.size(), 1u);
    const Page page = output.GetFirstPage();
    EXPECT_EQ(page.GetFormat(), PixelFormat8);
    EXPECT_EQ(page.GetPalette()[0], 0x0AC84Du);
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(page.GetPalette()[i], GreyRamp(i)) << i;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(page.GetRow(y)[x], 0) << x << "," << y;
    // The static call gives back only success or failure, so the number of colours is asked of an
    // object, after its Quantize has run.
    WuQuantizer quantizer(input.GetFirstPage());
    Image again;
    quantizer.Quantize(again);
    EXPECT_EQ(quantizer.GetColourCount(), 1);
}

TEST_F(WuQuantizerTest, ThousandColoursUseAtMost254EntriesEachTheMeanOfItsPixels)
{
    Image input;
    // 1,000 distinct colours spread over the cube.
    auto colour = [](int x, int y) {
        // i runs from 0 to 999, and i * 7 / 28 is i / 4 rounded down, at most 249. Up to four
        // neighbours share a blue, but their reds differ by 37, 74 or 111 modulo 256, so no colour
        // repeats.
        const uint32_t i = static_cast<uint32_t>(y * 40 + x);
        return (i * 37 % 256) << 16 | (i * 101 % 256) << 8 | (i * 7 / 28);
    };
    const Page source = Make24(input, RECT{0, 0, 40, 25}, colour);
    std::set<uint32_t> distinct;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x)
            distinct.insert(colour(x, y));
    ASSERT_EQ(distinct.size(), 1000u);

    Image output;
    ASSERT_TRUE(WuQuantizer::QuantizeImage(input, output, nullptr));
    const Page page = output.GetFirstPage();
    EXPECT_EQ(page.GetPalette()[254], GreyRamp(254));
    EXPECT_EQ(page.GetPalette()[255], GreyRamp(255));
    // Every entry in use is the truncated mean of the pixels mapped to it.
    struct Sum {
        uint64_t r = 0, g = 0, b = 0, n = 0;
    };
    std::map<int, Sum> sums;
    uint64_t error = 0;
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int index = page.GetRow(y)[x];
            ASSERT_LT(index, 254);
            const uint32_t c = colour(x, y);
            Sum& s = sums[index];
            s.r += c >> 16;
            s.g += c >> 8 & 0xFF;
            s.b += c & 0xFF;
            ++s.n;
            const uint32_t q = page.GetPalette()[index];
            error += std::abs(static_cast<int>(c >> 16) - static_cast<int>(q >> 16)) +
                     std::abs(static_cast<int>(c >> 8 & 0xFF) - static_cast<int>(q >> 8 & 0xFF)) +
                     std::abs(static_cast<int>(c & 0xFF) - static_cast<int>(q & 0xFF));
        }
    }
    EXPECT_GT(sums.size(), 200u);
    // Integer division drops the fraction, as the quantizer has to: two pixels with 10 and 13 in a
    // channel give 23 / 2 = 11.
    for (const auto& [index, s] : sums)
        EXPECT_EQ(page.GetPalette()[index], (s.r / s.n) << 16 | (s.g / s.n) << 8 | (s.b / s.n)) << index;
    // 1,000 pixels with three channels each make the 3,000 differences summed in error.
    EXPECT_LT(error / 3000.0, 8.0) << "mean error per channel";
}

TEST_F(WuQuantizerTest, PalettedAndAlphaPagesAreQuantizedFromTheirRenderedColours)
{
    Image input;
    const Page paletted = input.CreatePage(RECT{0, 0, 3, 2}, PixelFormat8);
    paletted.GetPalette()[9] = 0x123456;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            paletted.GetRow(y)[x] = 9;
    const Page alpha = input.CreatePage(RECT{0, 0, 2, 2}, PixelFormat32Alpha);
    alpha->BackgroundColor = 0x00336699;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<uint32_t*>(alpha.GetRow(y))[x] = 0x40FF0000;  // a quarter-opaque red
    Image output;
    ASSERT_TRUE(WuQuantizer::QuantizeImage(input, output, nullptr));
    ASSERT_EQ(output.Pages.size(), 2u);
    EXPECT_EQ(output.Pages[0].GetPalette()[0], 0x123456u);
    // The wanted colour is the red blended with the page's background, taken from the page's own
    // rendering. That it differs from 0xFF0000 shows that alpha was not simply dropped.
    EXPECT_EQ(output.Pages[1].GetPalette()[0], Rendered(alpha, 0, 0));
    EXPECT_NE(output.Pages[1].GetPalette()[0], 0xFF0000u);
}

TEST_F(WuQuantizerTest, PagesKeepTheirRectanglesAndTheOutputStartsAtTheOrigin)
{
    Image input;
    Make24(input, RECT{10, 20, 14, 23}, [](int x, int) { return x < 2 ? 0xFF0000u : 0x0000FFu; });
    Make24(input, RECT{12, 25, 13, 26}, [](int, int) { return 0x00FF00u; });
    input.GetFirstPage()->FrameDelay = 100;
    Image output;
    ASSERT_TRUE(WuQuantizer::QuantizeImage(input, output, nullptr));
    ASSERT_EQ(output.Pages.size(), 2u);
    // Both rectangles move by (-10, -20), so the pages keep their places relative to each other:
    // (12, 25) becomes (2, 5).
    const RECT first = output.Pages[0].GetRect();
    const RECT second = output.Pages[1].GetRect();
    EXPECT_EQ((std::vector<LONG>{first.left, first.top, first.right, first.bottom}), (std::vector<LONG>{0, 0, 4, 3}));
    EXPECT_EQ((std::vector<LONG>{second.left, second.top, second.right, second.bottom}),
              (std::vector<LONG>{2, 5, 3, 6}));
    EXPECT_EQ(output.Pages[0]->FrameDelay, 0u);  // only the rectangle is carried
    const Page page = output.Pages[0];
    EXPECT_EQ(page.GetPalette()[page.GetRow(0)[0]], 0xFF0000u);
    EXPECT_EQ(page.GetPalette()[page.GetRow(2)[3]], 0x0000FFu);
}

TEST_F(WuQuantizerTest, CancellingReturnsFalseAndLeavesNoPages)
{
    Image input;
    for (int i = 0; i < 3; ++i)
        Make24(input, RECT{0, 0, 4, 4}, [i](int x, int) { return static_cast<uint32_t>(x * 60 + i); });
    Image output;
    output.Title = L"copied before";
    QV::Test::RecordingStatus status;
    status.cancelAfterPolls = 0;  // cancelled while the first page is done
    EXPECT_FALSE(WuQuantizer::QuantizeImage(input, output, &status));
    EXPECT_TRUE(output.Pages.empty());
    EXPECT_EQ(output.Title, L"copied before");
    EXPECT_EQ(status.polls, 1);

    // The status is polled once per page, so three pages make three polls where the cancelled run
    // stopped after one. The same output is used again, which shows that cancelling leaves it fit
    // for another run.
    QV::Test::RecordingStatus patient;
    EXPECT_TRUE(WuQuantizer::QuantizeImage(input, output, &patient));
    EXPECT_EQ(output.Pages.size(), 3u);
    EXPECT_EQ(patient.polls, 3);
}

TEST_F(WuQuantizerTest, WidthsAbove65535AreMappedToTheLastPixel)
{
    constexpr int kWidth = 70000;
    Image input;
    // The one white pixel is the very last. A 16-bit column would wrap 69,999 to 4,463 and miss
    // it, so the checks below look at this pixel and its black neighbour.
    Make24(input, RECT{0, 0, kWidth, 2}, [](int x, int y) { return x == kWidth - 1 && y == 1 ? 0xFFFFFFu : 0u; });
    Image output;
    ASSERT_TRUE(WuQuantizer::QuantizeImage(input, output, nullptr));
    const Page page = output.GetFirstPage();
    EXPECT_EQ(page.GetWidth(), kWidth);
    EXPECT_EQ(page.GetPalette()[page.GetRow(1)[kWidth - 1]], 0xFFFFFFu);
    EXPECT_EQ(page.GetPalette()[page.GetRow(1)[kWidth - 2]], 0x000000u);
    EXPECT_EQ(page.GetPalette()[page.GetRow(0)[0]], 0x000000u);
}

TEST_F(WuQuantizerTest, ChannelSumsBeyond32BitsKeepTheMeansExact)
{
    // 9 megapixels of two light greys, nearly all white: the white box's
    // channel sums are about 2.3e9.
    constexpr int kSide = 3000;
    Image input;
    // With one byte per pixel, memset can fill a row with an index. The 8,997,000 white pixels sum
    // to 2,294,235,000 per channel, above the 2,147,483,647 that a signed 32-bit integer holds.
    const Page page = input.CreatePage(RECT{0, 0, kSide, kSide}, PixelFormat8);
    page.GetPalette()[1] = 0xF7F7F7;
    page.GetPalette()[2] = 0xFFFFFF;
    for (int y = 0; y < kSide; ++y)
        std::memset(page.GetRow(y), y == 0 ? 1 : 2, kSide);
    Image output;
    ASSERT_TRUE(WuQuantizer::QuantizeImage(input, output, nullptr));
    const Page result = output.GetFirstPage();
    EXPECT_EQ(result.GetPalette()[result.GetRow(0)[0]], 0xF7F7F7u);
    EXPECT_EQ(result.GetPalette()[result.GetRow(kSide - 1)[kSide - 1]], 0xFFFFFFu);
}

} // namespace

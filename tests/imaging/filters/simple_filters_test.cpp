/*
 * Runs the small filters without settings of their own: contrast stretch, dither, negate, grey
 * scale, frame, quantize, and the group from blur to edge. Each test builds a tiny page, applies
 * one filter, and compares the pixels with values worked out by hand or with the colour space
 * functions. Others check the format and origin of the result pages, the progress reports, and
 * that a cancelled status makes Apply answer false. Where only colours matter, the top byte is
 * left out of the comparison.
 */
#include "imaging/filters/simple_filters.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/color_space.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Pixels;

class SimpleFiltersTest : public fx::HeapBalanced {};

// `at` moves the page away from the image's origin, for tests of where the result pages start.
Image Uniform(int w, int h, uint32_t value, PixelFormat format = PixelFormat24, const POINT& at = {0, 0})
{
    Image image;
    fx::FillPage(image, RECT{at.x, at.y, at.x + w, at.y + h}, format, [value](int, int) { return value; });
    return image;
}

// Leaves the top byte 0, so its values are compared with pixels passed through WithoutTopByte. The
// channels must lie in 0 to 255, or they would run into each other.
uint32_t Rgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

TEST_F(SimpleFiltersTest, ContrastStretchWidensLightnessFromARangeThatIncludes128)
{
    Image source;
    fx::AddPage(source, RECT{0, 0, 3, 1}, PixelFormat24, {fx::GreyPixel(140), fx::GreyPixel(170), fx::GreyPixel(200)});
    Image result;
    fx::RecordingStatus status;
    ASSERT_TRUE(CFilterContrastStretch{}.Apply(source, result, &status));
    ASSERT_EQ(result.Pages[0].GetFormat(), PixelFormat32);
    Pixels expected;
    // The range starts at 128 although the darkest pixel has lightness 140, so it spans 200 - 128
    // = 72. 140 becomes 12 × 255 / 72 = 43, 170 becomes 149 and 200 becomes 255.
    for (int l : {MulDiv(12, 255, 72), MulDiv(42, 255, 72), 255}) {
        int r = 0, g = 0, b = 0;
        // With saturation 0 the hue has no effect on the colour, so any hue would do here.
        HlsToRgb(170, 0, l, r, g, b);
        expected.push_back(Rgb(r, g, b));
    }
    // MulDiv rounds to the nearest integer: 42.5 gives 43, where plain integer division would give
    // 42.
    EXPECT_EQ(MulDiv(12, 255, 72), 43);
    EXPECT_EQ(fx::WithoutTopByte(fx::ReadPixels(result.Pages[0])), expected);
    // One row but a range of 2: the page is gone through twice, as the range must be known before
    // a pixel can be stretched.
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"1/2", L"2/2"}));
}

TEST_F(SimpleFiltersTest, ContrastStretchKeepsASaturationOf128Everywhere)
{
    // Colours of saturation 128 and their hue and lightness.
    Pixels colours;
    std::vector<int> hues, lightnesses;
    // Searches red and green at a fixed blue of 40 until four colours are found. Both loops test
    // the count, so the search ends at once.
    for (int r = 0; r < 256 && colours.size() < 4; r += 16) {
        for (int g = 0; g < 256 && colours.size() < 4; ++g) {
            int h = 0, s = 0, l = 0;
            RgbToHls(r, g, 40, h, s, l);
            if (s == 128) {
                colours.push_back(0xFF000000u | Rgb(r, g, 40));
                hues.push_back(h);
                lightnesses.push_back(l);
            }
        }
    }
    // The page and the loops below rely on exactly four colours, so the test stops here if the
    // search found fewer.
    ASSERT_EQ(colours.size(), 4u);
    Image source;
    fx::AddPage(source, RECT{0, 0, 4, 1}, PixelFormat24, colours);
    Image result;
    ASSERT_TRUE(CFilterContrastStretch{}.Apply(source, result, nullptr));
    // 128 is always part of the range, as in the test above, even if no pixel has that lightness.
    const int minL = std::min(128, *std::min_element(lightnesses.begin(), lightnesses.end()));
    const int maxL = std::max(128, *std::max_element(lightnesses.begin(), lightnesses.end()));
    Pixels expected;
    for (std::size_t i = 0; i < 4; ++i) {
        // An empty range leaves the lightness as it is, since there would be nothing to divide by.
        const int l = maxL == minL ? lightnesses[i] : MulDiv(lightnesses[i] - minL, 255, maxL - minL);
        int r = 0, g = 0, b = 0;
        // All saturations equal 128, so their range is empty too and they pass through unchanged
        // instead of being stretched.
        HlsToRgb(hues[i], 128, l, r, g, b);
        expected.push_back(Rgb(r, g, b));
    }
    EXPECT_EQ(fx::WithoutTopByte(fx::ReadPixels(result.Pages[0])), expected);
}

TEST_F(SimpleFiltersTest, ContrastStretchIsCancelledBetweenRows)
{
    const Image source = Uniform(2, 3, fx::GreyPixel(90));
    fx::RecordingStatus status;
    // Four polls pass and the fifth cancels. Progress is reported before the poll, so 5/6 is still
    // in the list. With 3 rows in each of two passes, the filter stops at the second row of the
    // second pass.
    status.cancelAfterPolls = 4;
    Image result;
    EXPECT_FALSE(CFilterContrastStretch{}.Apply(source, result, &status));
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"1/6", L"2/6", L"3/6", L"4/6", L"5/6"}));
}

TEST_F(SimpleFiltersTest, DitherMapsGreyLevelsOnTheThresholdMatrix)
{
    // Index 0 is white, and the count of white pixels among the 16 equals v: 8 for grey 128 and 5
    // for red, whose channels average (255 + 0 + 0) / 3 = 85.
    const struct {
        const char* what;
        uint32_t colour;
        Pixels expected;
    } cases[] = {
        {"white", 0xFFFFFFFF, Pixels(16, 0)},
        {"black", 0xFF000000, Pixels(16, 1)},
        // v = 8: index 0 where the matrix holds less than 8.
        {"grey 128", fx::GreyPixel(128), {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0}},
        {"red, grey 85, v = 5", 0xFFFF0000, {0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image result;
        ASSERT_TRUE(CFilterDither{}.Apply(Uniform(4, 4, c.colour), result, nullptr));
        const Page page = result.Pages[0];
        ASSERT_EQ(page.GetFormat(), PixelFormat1);
        EXPECT_EQ(page.GetPalette()[0], 0xFFFFFFu);
        EXPECT_EQ(page.GetPalette()[1], 0u);
        EXPECT_EQ(fx::ReadPixels(page), c.expected);
    }
}

TEST_F(SimpleFiltersTest, NegateTwiceGivesTheSourceBackAndPalettedPagesKeepTheirIndices)
{
    for (PixelFormat format : {PixelFormat565, PixelFormat24, PixelFormat32, PixelFormat32Alpha, PixelFormat4}) {
        SCOPED_TRACE(GetPixelFormatName(format));
        Image source;
        // Paletted pages get indices 0 to 14, which fit 4 bits. The others get a top byte that
        // grows by 0x30 with each column, so alpha differs between pixels.
        const Page page = fx::FillPage(source, RECT{0, 0, 5, 3}, format, [format](int x, int y) {
            return IsPalettedFormat(format) ? static_cast<uint32_t>(x + 5 * y) % 16
                                            : static_cast<uint32_t>(0x30 * x) << 24 | (fx::Colour(x, y) & 0xFFFFFF);
        });
        Image once, twice;
        ASSERT_TRUE(CFilterNegate{}.Apply(source, once, nullptr));
        ASSERT_TRUE(CFilterNegate{}.Apply(once, twice, nullptr));
        EXPECT_EQ(once.Pages[0].GetFormat(), format);
        EXPECT_EQ(fx::ReadPixels(twice.Pages[0]), fx::ReadPixels(page));
        if (IsPalettedFormat(format)) {
            // Only the palette is inverted. Inverting the indices as well would pick other entries
            // and give wrong colours.
            EXPECT_EQ(fx::ReadPixels(once.Pages[0]), fx::ReadPixels(page));
            EXPECT_EQ(once.Pages[0].GetPalette()[3], (page.GetPalette()[3] ^ 0xFFFFFFu));
        } else if (GetStorageBits(format) >= 24) {
            // Checked directly for pages of 24 bits and more; the 565 page is covered by negating
            // twice.
            const uint32_t in = fx::PixelAt(page, 1, 1);
            const uint32_t out = fx::PixelAt(once.Pages[0], 1, 1);
            EXPECT_EQ(out & 0xFFFFFF, (~in) & 0xFFFFFF) << std::hex << in << " " << out;
        }
    }
}

TEST_F(SimpleFiltersTest, NegateKeepsAlpha)
{
    Image source;
    // 0x102030 becomes 0xEFDFCF under the same alpha of 0x80. White with alpha 0 becomes black and
    // stays fully transparent.
    fx::AddPage(source, RECT{0, 0, 2, 1}, PixelFormat32Alpha, {0x80102030, 0x00FFFFFF});
    Image result;
    ASSERT_TRUE(CFilterNegate{}.Apply(source, result, nullptr));
    EXPECT_EQ(fx::ReadPixels(result.Pages[0]), (Pixels{0x80EFDFCF, 0x00000000}));
}

TEST_F(SimpleFiltersTest, NegateReportsRowsAndStopsWhenCancelled)
{
    fx::RecordingStatus status;
    // One poll passes and the second cancels, after 1/3 has been reported. The count starts at 0
    // here, unlike that of the contrast stretch.
    status.cancelAfterPolls = 1;
    Image result;
    EXPECT_FALSE(CFilterNegate{}.Apply(Uniform(2, 3, 0xFF123456), result, &status));
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"0/3", L"1/3"}));
}

TEST_F(SimpleFiltersTest, GreyScaleAveragesTheChannels)
{
    Image source;
    // The mean is not weighted, so pure red and pure green both give 255 / 3 = 85, and (10 + 11 +
    // 12) / 3 gives 11.
    fx::AddPage(source, RECT{0, 0, 4, 1}, PixelFormat24, {0xFFFF0000, 0xFF00FF00, 0xFF0A0B0C, 0xFFFFFFFF});
    Image result;
    ASSERT_TRUE(CFilterGreyScale{}.Apply(source, result, nullptr));
    ASSERT_EQ(result.Pages[0].GetFormat(), PixelFormat8GrayScale);
    const uint8_t* row = result.Pages[0].GetRow(0);
    EXPECT_EQ(std::vector<int>(row, row + 4), (std::vector<int>{85, 85, 11, 255}));
}

TEST_F(SimpleFiltersTest, FrameAddsABlackBorderAroundTheUnchangedImage)
{
    Image source;
    fx::FillPage(source, RECT{0, 0, 10, 10}, PixelFormat8, [](int x, int y) { return static_cast<uint32_t>(x * y); });
    for (int i = 0; i < 256; ++i)
        source.Pages[0].GetPalette()[i] = static_cast<uint32_t>(i) * 0x010203u & 0xFFFFFF;
    Image result;
    fx::RecordingStatus status;
    ASSERT_TRUE(CFilterFrame{}.Apply(source, result, &status));
    const Page page = result.Pages[0];
    ASSERT_EQ(page.GetFormat(), PixelFormat24);
    ASSERT_EQ(page.GetWidth(), 12);
    ASSERT_EQ(page.GetHeight(), 12);
    // The source holds palette indices and the result colours, so the source is rendered before
    // the two are compared.
    const Pixels inside = fx::RenderedPixels(source.Pages[0]);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool border = x == 0 || y == 0 || x == 11 || y == 11;
            // Source pixel (x - 1, y - 1) lies at (x, y). The index is worked out only inside the
            // border; at y = 0 the cast of -1 would give a huge one.
            const uint32_t expected = border ? 0 : inside[static_cast<std::size_t>(y - 1) * 10 + (x - 1)] & 0xFFFFFF;
            EXPECT_EQ(fx::PixelAt(page, x, y) & 0xFFFFFF, expected) << x << "," << y;
        }
    }
    // One report for each of the 10 source rows, not for the 12 rows of the result.
    EXPECT_EQ(status.Of(L"Progress").size(), 10u);
}

TEST_F(SimpleFiltersTest, DitherGreyScaleAndFrameStartTheirPagesAtTheOrigin)
{
    // The source page starts at (5, 7), so a filter that copied its rectangle would fail below.
    const Image source = Uniform(3, 2, fx::GreyPixel(50), PixelFormat24, POINT{5, 7});
    const struct {
        const char* what;
        bool (*apply)(const Image&, Image&);
    } cases[] = {
        {"dither", [](const Image& s, Image& d) { return CFilterDither{}.Apply(s, d, nullptr); }},
        {"grey scale", [](const Image& s, Image& d) { return CFilterGreyScale{}.Apply(s, d, nullptr); }},
        {"frame", [](const Image& s, Image& d) { return CFilterFrame{}.Apply(s, d, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image result;
        ASSERT_TRUE(c.apply(source, result));
        EXPECT_EQ(result.Pages[0].GetRect().left, 0);
        EXPECT_EQ(result.Pages[0].GetRect().top, 0);
    }
}

TEST_F(SimpleFiltersTest, QuantizeGivesPalettedPages)
{
    const Image source = fx::MakeFilterSource();
    Image result;
    ASSERT_TRUE(CFilterQuantize{}.Apply(source, result, nullptr));
    ASSERT_EQ(result.Pages.size(), 2u);
    EXPECT_EQ(result.Pages[0].GetFormat(), PixelFormat8);
    // Rendering turns the indices back into colours. As all colours of the page fit the palette,
    // none may be shifted to a near one.
    EXPECT_EQ(fx::WithoutTopByte(fx::RenderedPixels(result.Pages[0])),
              fx::WithoutTopByte(fx::RenderedPixels(source.Pages[0])));  // 24 colours fit the palette
}

TEST_F(SimpleFiltersTest, BlurKeepsAUniformInteriorAndEmbossMakesIt127)
{
    // In a uniform area a pixel and its neighbours are alike. Blur, soften and sharpen must return
    // the colour itself, as weights that sum to 1 would; edge must give 0, and emboss a middle
    // grey of 127 whatever the colour.
    const Image source = Uniform(5, 4, 0xFF507090);
    const struct {
        const char* what;
        bool (*apply)(const Image&, Image&);
        uint32_t interior;
    } cases[] = {
        {"blur", [](const Image& s, Image& d) { return CFilterBlur{}.Apply(s, d, nullptr); }, 0x507090},
        {"soften", [](const Image& s, Image& d) { return CFilterSoften{}.Apply(s, d, nullptr); }, 0x507090},
        {"sharpen", [](const Image& s, Image& d) { return CFilterSharpen{}.Apply(s, d, nullptr); }, 0x507090},
        {"emboss", [](const Image& s, Image& d) { return CFilterEmbos{}.Apply(s, d, nullptr); }, 0x7F7F7F},
        {"edge", [](const Image& s, Image& d) { return CFilterEdge{}.Apply(s, d, nullptr); }, 0x000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image result;
        ASSERT_TRUE(c.apply(source, result));
        ASSERT_EQ(result.Pages.size(), 1u);
        // Covers x = 1 to 3 and y = 1 to 2 of the 5 × 4 page, the pixels with neighbours on all
        // sides. What the filters do at the border is left open.
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 4; ++x)
                EXPECT_EQ(fx::PixelAt(result.Pages[0], x, y) & 0xFFFFFF, c.interior) << x << "," << y;
    }
}

} // namespace

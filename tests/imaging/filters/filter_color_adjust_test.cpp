/*
 * Tests the colour adjustment on two levels: AdjustPixels on single pixels with worked results,
 * and Apply on whole images. Pages with direct colours are adjusted row by row, with progress
 * reported for each row, while a paletted page has only its palette adjusted and keeps its
 * indices. The image tests also check that zero settings change nothing and that a cancelled run
 * returns false.
 */
#include "imaging/filters/filter_color_adjust.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "imaging/color_space.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class CFilterColorAdjustTest : public fx::HeapBalanced {};

struct PixelCase {
    const char* what;
    CFilterColorAdjust settings;
    uint32_t in;
    uint32_t out;
};

// The member pointer picks the one setting to change, so a table row can name it inline; the
// others keep their defaults.
CFilterColorAdjust With(int CFilterColorAdjust::*member, int value)
{
    CFilterColorAdjust filter;
    filter.*member = value;
    return filter;
}

// Packs the colour as 0x00RRGGBB. The top byte is 0, which matches the cases that use it because
// their input has a top byte of 0 too.
uint32_t FromHls(int hue, int saturation, int lightness)
{
    int r = 0, g = 0, b = 0;
    HlsToRgb(hue, saturation, lightness, r, g, b);
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// A setting p acts as the factor 1 + p / 100, and results are clipped to 0-255. Contrast scales
// the distance from 128: at 100, 0xC8 (200) becomes 128 + 2 × 72 = 272, clipped to 255, and 0x64
// (100) becomes 128 - 2 × 56 = 72 (0x48). Brightness and the colour settings scale the channel
// itself: blue 50 turns 0x10 into 0x18.
TEST_F(CFilterColorAdjustTest, AdjustPixelsFollowsTheStepsInTheirOrder)
{
    CFilterColorAdjust brightRed;
    brightRed.Brightness = 100;
    brightRed.Red = -50;
    // The saturation and lightness cases take their expected values through the same HLS
    // conversions, so the rounding of those conversions is part of the expectation.
    int h = 0, s = 0, l = 0;
    RgbToHls(255, 0, 0, h, s, l);
    int darkHue = 0, darkSaturation = 0, darkLightness = 0;
    RgbToHls(32, 0, 0, darkHue, darkSaturation, darkLightness);
    const PixelCase cases[] = {
        {"all zero keeps the pixel, alpha included", CFilterColorAdjust{}, 0x7F123456, 0x7F123456},
        {"contrast -100 gives the middle grey", With(&CFilterColorAdjust::Contrast, -100), 0x12FF0010, 0x12808080},
        {"contrast 100 doubles the distance from 128", With(&CFilterColorAdjust::Contrast, 100), 0x00C86480,
         0x00FF4880},
        {"contrast -200 mirrors around 128", With(&CFilterColorAdjust::Contrast, -200), 0x00C86480, 0x00389C80},
        {"brightness 100 then red -50", brightRed, 0x00646464, 0x0064C8C8},
        {"brightness -100 is black", With(&CFilterColorAdjust::Brightness, -100), 0xFFABCDEF, 0xFF000000},
        {"brightness 100 saturates", With(&CFilterColorAdjust::Brightness, 100), 0x00C80A00, 0x00FF1400},
        {"blue 50", With(&CFilterColorAdjust::Blue, 50), 0x00101010, 0x00101018},
        {"saturation -100 keeps hue and lightness", With(&CFilterColorAdjust::Saturation, -100), 0x00FF0000,
         FromHls(h, 0, l)},
        // Far beyond the sliders: bounded to a factor of 201, so nothing wraps.
        {"brightness INT_MAX", With(&CFilterColorAdjust::Brightness, INT_MAX), 0x00010203, 0x00C9FFFF},
        {"brightness INT_MIN", With(&CFilterColorAdjust::Brightness, INT_MIN), 0x00FFFFFF, 0x00000000},
        {"contrast INT_MAX", With(&CFilterColorAdjust::Contrast, INT_MAX), 0x00817F80, 0x00FF0080},
        {"green INT_MAX", With(&CFilterColorAdjust::Green, INT_MAX), 0x00000200, 0x0000FF00},
        {"lightness INT_MAX", With(&CFilterColorAdjust::Lightness, INT_MAX), 0x00200000,
         FromHls(darkHue, darkSaturation, 255)},
    };
    // With the factor bounded to 201, brightness INT_MAX turns a channel of 1 into 201 (0xC9) and
    // one of 2 into 402, clipped to 255.
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t out = 0;
        EXPECT_TRUE(c.settings.AdjustPixels(&c.in, &out, 1));
        EXPECT_EQ(out, c.out) << std::hex << out;
    }
}

TEST_F(CFilterColorAdjustTest, ZeroSettingsReproduceEveryPageAndPalettesKeepTheirIndices)
{
    // Holds a 24-bit and an 8-bit paletted page; the alpha page added next is the third, so index
    // 1 below is the paletted one.
    Image source = fx::MakeFilterSource();
    // A page with alpha keeps it: rows read for display would lose it.
    fx::FillPage(source, RECT{0, 0, 3, 2}, PixelFormat32Alpha,
                 [](int x, int y) { return static_cast<uint32_t>(0x40 * (x + y)) << 24 | 0x102030u * (x + 1); });
    Image result;
    fx::RecordingStatus status;
    ASSERT_TRUE(CFilterColorAdjust{}.Apply(source, result, &status));
    ASSERT_EQ(result.Pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(result.Pages[i]->Format == source.Pages[i]->Format);
        EXPECT_EQ(fx::ReadPixels(result.Pages[i]), fx::ReadPixels(source.Pages[i]));
        EXPECT_EQ(result.Pages[i]->FrameDelay, source.Pages[i]->FrameDelay);
        EXPECT_EQ(result.Pages[i]->Flags, source.Pages[i]->Flags);
    }
    EXPECT_EQ(std::vector<uint32_t>(result.Pages[1].GetPalette(), result.Pages[1].GetPalette() + 256),
              std::vector<uint32_t>(source.Pages[1].GetPalette(), source.Pages[1].GetPalette() + 256));
    fx::ExpectDescriptionCopied(source, result);
    // A row each for the 4-row and the 2-row page; none for the paletted one.
    EXPECT_EQ(status.Of(L"Progress"),
              (std::vector<std::wstring>{L"0/4", L"1/4", L"2/4", L"3/4", L"0/2", L"1/2"}));
}

// Contrast -200 is the factor -1, which mirrors each channel around 128, so a palette left as it
// was would be noticed.
TEST_F(CFilterColorAdjustTest, APalettedPageChangesOnlyItsPalette)
{
    Image source;
    fx::FillPage(source, RECT{0, 0, 5, 1}, PixelFormat4, [](int x, int) { return static_cast<uint32_t>(x); });
    CFilterColorAdjust negative;
    negative.Contrast = -200;
    Image result;
    ASSERT_TRUE(negative.Apply(source, result, nullptr));
    EXPECT_EQ(fx::ReadPixels(result.Pages[0]), fx::ReadPixels(source.Pages[0]));
    // Covers all 16 entries, although the five pixels use only indices 0 to 4: the whole palette
    // is adjusted, not just the colours in use.
    for (int i = 0; i < 16; ++i) {
        uint32_t expected = 0;
        negative.AdjustPixels(&source.Pages[0].GetPalette()[i], &expected, 1);
        EXPECT_EQ(result.Pages[0].GetPalette()[i], expected) << i;
    }
}

// The list ends at 1/4 of the first page's four rows; 2/4 and 3/4 are never reported, and Apply
// returns false.
TEST_F(CFilterColorAdjustTest, CancellingStopsAfterTheRowThatSawIt)
{
    const Image source = fx::MakeFilterSource();
    Image result;
    fx::RecordingStatus status;
    status.cancelAfterPolls = 1;
    EXPECT_FALSE(With(&CFilterColorAdjust::Red, 10).Apply(source, result, &status));
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"0/4", L"1/4"}));
}

} // namespace

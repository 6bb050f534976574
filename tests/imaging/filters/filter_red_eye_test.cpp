/*
 * Runs the red eye filter over small made-up pages and measures redness as the a* value of the Lab
 * colour. Pixels that were clearly red inside the selection must come out with an a* near 0, while
 * pixels right of it keep their colour. The remaining tests cover pages without red, regions that
 * reach the page edges, and a selection larger than the page.
 */
#include "imaging/filters/filter_red_eye.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "imaging/color_space.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Pixels;

class CFilterRedEyeTest : public fx::HeapBalanced {};

constexpr uint32_t kRed = 0xFFC81E28;   // a* far above the seed threshold
constexpr uint32_t kGrey = 0xFF808080;  // a* = 0

// Returns only a*, the green to red axis of Lab. The top byte of the value is ignored, so values
// with and without alpha measure the same.
int RedOf(uint32_t value)
{
    int l = 0, a = 0, b = 0;
    RgbToLab(static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
             static_cast<int>(value & 0xFF), l, a, b);
    return a;
}

CFilterRedEye Selecting(const RECT& rect)
{
    CFilterRedEye filter;
    filter.rect = rect;
    filter.hasRect = true;
    return filter;
}

// A 12 × 8 grey image with red where `red` says.
Image Picture(bool (*red)(int x, int y))
{
    Image image;
    fx::FillPage(image, RECT{0, 0, 12, 8}, PixelFormat24, [red](int x, int y) { return red(x, y) ? kRed : kGrey; });
    return image;
}

TEST_F(CFilterRedEyeTest, ThresholdsOfTheRedColour)
{
    // The other tests rest on this: red that did not pass the seed threshold would never be
    // corrected, and the checks guarded by kSeed would then test nothing.
    EXPECT_GT(RedOf(kRed), CFilterRedEye::kSeed);
    EXPECT_EQ(RedOf(kGrey), 0);
}

TEST_F(CFilterRedEyeTest, WithoutRedTheResultIsA32BitCopyOfPalettedAndGreyPages)
{
    Image source;
    const Page grey = fx::FillPage(source, RECT{0, 0, 4, 3}, PixelFormat8GrayScale,
                                   [](int x, int y) { return static_cast<uint32_t>(30 * x + 50 * y); });
    const Page paletted = fx::FillPage(source, RECT{0, 0, 4, 3}, PixelFormat4,
                                       [](int x, int y) { return static_cast<uint32_t>(x + y); });
    // The page uses indices up to 2 + 3 = 5, and entry 5 is 0x504B4B, with channels at most 5
    // apart.
    for (int i = 0; i < 16; ++i)
        paletted.GetPalette()[i] = static_cast<uint32_t>(i * 0x00100F0F);  // blue-green: no red
    Image result;
    ASSERT_TRUE(Selecting(RECT{0, 0, 4, 3}).Apply(source, result, nullptr));
    ASSERT_EQ(result.Pages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(result.Pages[i].GetFormat(), PixelFormat32);
        EXPECT_EQ(fx::WithoutTopByte(fx::ReadPixels(result.Pages[i])),
                  fx::WithoutTopByte(fx::RenderedPixels(source.Pages[i])));
    }
}

TEST_F(CFilterRedEyeTest, RedInsideTheSelectionLosesItsRedAndRedOutsideStays)
{
    // A red disc on the left, another on the right; a red bar across the
    // selection's right edge at x = 6.
    const Image source = Picture([](int x, int y) {
        // Around the centres (2, 2) and (9, 2) a squared distance of up to 2 gives blocks of 3 × 3
        // pixels.
        const int dx = x - 2, dy = y - 2, ex = x - 9, ey = y - 2;
        return dx * dx + dy * dy <= 2 || ex * ex + ey * ey <= 2 || (y == 6 && x >= 4 && x <= 8);
    });
    Image result;
    ASSERT_TRUE(Selecting(RECT{0, 0, 6, 8}).Apply(source, result, nullptr));
    const Page before = source.Pages[0], after = result.Pages[0];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const uint32_t was = fx::PixelAt(before, x, y) & 0xFFFFFF;
            const uint32_t now = fx::PixelAt(after, x, y) & 0xFFFFFF;
            // The right side of a RECT is exclusive, so column 6 is already outside. The bar runs
            // on from x = 5 to x = 6, so a region grown from red inside must stop at the
            // selection.
            if (x >= 6) {
                EXPECT_EQ(now, was) << x << "," << y;  // outside the selection
            } else if (RedOf(was) > CFilterRedEye::kSeed) {
                // Grey pixels inside the selection are not checked, which leaves open whether the
                // filter also changes the surroundings of a region.
                EXPECT_LE(std::abs(RedOf(now)), 3) << x << "," << y;
            }
        }
    }
}

TEST_F(CFilterRedEyeTest, ARegionTouchingTheImageEdgesIsCorrectedUpToThem)
{
    Image source;
    // Red fills the page, so the region has no grey around it and reaches all four edges. A step
    // that looks at neighbouring pixels must stop there.
    fx::FillPage(source, RECT{0, 0, 5, 3}, PixelFormat24, [](int, int) { return kRed; });
    Image result;
    fx::RecordingStatus status;
    ASSERT_TRUE(Selecting(RECT{0, 0, 5, 3}).Apply(source, result, &status));
    for (uint32_t value : fx::ReadPixels(result.Pages[0]))
        EXPECT_LE(std::abs(RedOf(value)), 3) << std::hex << value;
    // Progress ends at half of its range.
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"0/6", L"1/6", L"2/6"}));
}

TEST_F(CFilterRedEyeTest, ASelectionBeyondThePageIsHeldToIt)
{
    Image source;
    fx::FillPage(source, RECT{0, 0, 3, 2}, PixelFormat24, [](int, int) { return kRed; });
    Image result;
    // The rectangle starts at negative coordinates and ends far past the 3 × 2 page. It has to be
    // cut to the page before it serves as row and column bounds.
    ASSERT_TRUE(Selecting(RECT{-5, -5, 50, 50}).Apply(source, result, nullptr));
    for (uint32_t value : fx::ReadPixels(result.Pages[0]))
        EXPECT_LE(std::abs(RedOf(value)), 3);
}

} // namespace

/*
 * Draws through a CairoDC into a plain vector of pixels and then reads single pixels back, so the
 * results can be checked without a window. The fixture hands each test a fresh white buffer. The
 * drawing tests keep the device context in an inner block: it is destroyed, and its drawing
 * finished, before At looks at the buffer it was given. The text test reads no pixels and compares
 * only the rectangles that DrawText measures.
 */
#include "platform/cairo_dc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/font.h"
#include "support/test_labels.h"

namespace {

using namespace QV::Platform;

constexpr uint32_t kWhite = 0xFFFFFF;

// A white bitmap of 100 × 80 pixels and a device context over it.
class CairoDCTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 80;

    // Rows lie one after the other, so (10, 10) is element 1010. The mask drops the top byte,
    // which leaves red, green and blue to compare.
    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFF; }

    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, kWhite);
};

QV_SUITE_STARTS_THREADS(CairoDCTest);

TEST_F(CairoDCTest, FillsAndLinesCoverWholePixelsInTheColoursOrder)
{
    {
        CairoDC dc(pixels.data(), kWidth, kHeight);
        // Right and bottom are exclusive: columns 10 to 19 and rows 10 to 14 are filled. A
        // COLORREF has blue in the high byte and a pixel has red there, so 0x123456 is stored as
        // 0x563412.
        dc.FillSolidRect(RECT{10, 10, 20, 15}, 0x123456);  // a COLORREF: red 0x56
        dc.Line(30, 40, 60, 40, 0x000000);
    }
    EXPECT_EQ(At(10, 10), 0x563412u);
    EXPECT_EQ(At(19, 14), 0x563412u);
    EXPECT_EQ(At(20, 14), kWhite);
    EXPECT_EQ(At(19, 15), kWhite);
    EXPECT_EQ(At(45, 40), 0u) << "the row the line is on, in full";
    EXPECT_EQ(At(45, 39), kWhite);
    EXPECT_EQ(At(45, 41), kWhite);
}

TEST_F(CairoDCTest, RestoringALevelUndoesTheMappingsAfterIt)
{
    {
        CairoDC dc(pixels.data(), kWidth, kHeight);
        const int outer = dc.SaveDC();
        // A 1000 × 1000 window onto the viewport (50, 40)-(100, 80).
        dc.SetMapping(SIZE{1000, 1000}, RECT{50, 40, 100, 80});
        dc.SaveDC();
        // This second mapping, nested in the first, must vanish too: the restore below goes to the
        // outer level and skips the one saved in between.
        dc.SetMapping(SIZE{2, 2}, RECT{0, 0, 1000, 1000});
        EXPECT_TRUE(dc.RestoreDC(outer));
        EXPECT_FALSE(dc.RestoreDC(outer)) << "restored already";
        dc.FillSolidRect(RECT{0, 0, 10, 10}, 0x0000FF);
        dc.SaveDC();
        dc.SetMapping(SIZE{1000, 1000}, RECT{50, 40, 100, 80});
        // 1000 units cover 50 pixels across and 40 down, so 200 × 250 units become 10 × 10 pixels:
        // columns 50 to 59, rows 40 to 49.
        dc.FillSolidRect(RECT{0, 0, 200, 250}, 0xFF0000);
    }
    EXPECT_EQ(At(5, 5), 0xFF0000u) << "red, drawn after the restore";
    EXPECT_EQ(At(50, 40), 0x0000FFu) << "blue, through the mapping";
    EXPECT_EQ(At(59, 49), 0x0000FFu);
    EXPECT_EQ(At(60, 40), kWhite);
}

TEST_F(CairoDCTest, TextMeasuresAlikeAtEveryScale)
{
    LOGFONTW logFont{};
    logFont.lfHeight = -40;
    SetFaceName(logFont, L"Arial");
    const Font font(logFont);
    const std::wstring text = L"The quick brown fox jumps over the lazy dog, again and again";
    const auto measure = [&](double scale) {
        CairoDC dc(pixels.data(), kWidth, kHeight);
        dc.SetMapping(SIZE{1000, 1000}, RECT{0, 0, static_cast<LONG>(1000 * scale), static_cast<LONG>(1000 * scale)});
        dc.SelectFont(&font);
        // DT_CALCRECT only measures: the width of 500 is the limit for wrapping, and the size
        // needed is written back into the rectangle. At scale 0.07 that limit is a mere 35 pixels,
        // where glyph widths rounded to whole pixels would break the lines elsewhere.
        RECT rect{0, 0, 500, 0};
        dc.DrawText(text, rect, DT_WORDBREAK | DT_CALCRECT);
        return rect;
    };
    const RECT full = measure(1);
    EXPECT_GT(full.bottom, 80) << "more than one line";
    for (double scale : {0.5, 0.07}) {
        const RECT small = measure(scale);
        EXPECT_EQ(small.bottom, full.bottom) << scale;
        EXPECT_NEAR(small.right, full.right, 1) << scale;
    }
}

TEST_F(CairoDCTest, PixelsAreCopiedScaledIntoTheDestination)
{
    {
        CairoDC dc(pixels.data(), kWidth, kHeight);
        std::vector<uint32_t> picture{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};  // two by two
        // Each source pixel grows to 20 × 20. The checks below stay near the corners, away from
        // the middle, where scaling may blend neighbouring colours.
        dc.DrawPixels(RECT{20, 20, 60, 60}, picture.data(), 2, 2, 2);
        picture.assign(picture.size(), 0);  // the page keeps its own copy
    }
    EXPECT_EQ(At(22, 22), 0xFF0000u);
    EXPECT_EQ(At(57, 22), 0x00FF00u);
    EXPECT_EQ(At(22, 57), 0x0000FFu);
    EXPECT_EQ(At(19, 22), kWhite) << "nothing outside the destination";
    EXPECT_EQ(At(60, 57), kWhite);
}

} // namespace

/*
 * Checks the logo's cosine table, its palettes and its moving pattern against the formulas they
 * come from. PaletteStep moves a fade level between 0 and 20 by a speed that it sets to 0 at
 * either end, and writes the palette for that level. PatternStep draws the page from four phases
 * and then advances them, so phases read before a step describe the picture it makes. Create
 * already draws the first pattern, and this counts as one step of the cycle.
 */
#include "ui/logo_animation.h"

#include <gtest/gtest.h>

namespace {

using QV::LogoAnimation;

TEST(LogoAnimationTest, TableHasTwoCosinePeriodsFromOneTo255)
{
    const auto& t = LogoAnimation::Table();
    // The cosine crosses zero at these indexes, and the table holds 127 there.
    for (const int quarter : {32, 96, 160, 224})
        EXPECT_EQ(t[quarter], 127) << quarter;
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[64], 1);
    EXPECT_EQ(t[128], 255);
    EXPECT_EQ(t[192], 1);
    EXPECT_EQ(t[16], 217);  // 128 + 127 cos(pi / 4) = 217.8
    // One period is 128 entries long, so the second half repeats the first.
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(t[i], t[i + 128]) << i;
        EXPECT_GE(t[i], 1) << i;
    }
    // Indexes wrap at 256.
    EXPECT_EQ(LogoAnimation::T(256 + 64), 1);
    // -64 wraps to 192, the low point of the second period.
    EXPECT_EQ(LogoAnimation::T(-64), 1);
}

TEST(LogoAnimationTest, PaletteBlendsTheGreyTowardsTheColourByLevel)
{
    // Entry 0: red T[64] = 1, green T[32] = 127, blue T[0] = 255; grey (1 + 127 + 255) / 4 + 64 = 159.
    struct Case {
        int level;
        uint32_t entry;
    };
    // Levels work in bands of four after 0. The share of the way from grey to colour is 1/16, 1/8,
    // 1/4, 1/2 and then 1. Blue has 255 - 159 = 96 to go, so it rises by 6, 12, 24, 48 and 96, to
    // 165, 171, 183, 207 and 255.
    const Case cases[] = {
        {0, 159 << 16 | 159 << 8 | 159},
        {1, 149 << 16 | 157 << 8 | 165},
        {4, 149 << 16 | 157 << 8 | 165},
        {5, 139 << 16 | 155 << 8 | 171},
        {8, 139 << 16 | 155 << 8 | 171},
        {9, 119 << 16 | 151 << 8 | 183},
        {12, 119 << 16 | 151 << 8 | 183},
        {13, 80 << 16 | 143 << 8 | 207},
        {16, 80 << 16 | 143 << 8 | 207},
        {17, 1 << 16 | 127 << 8 | 255},
        {20, 1 << 16 | 127 << 8 | 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogoAnimation::PaletteEntry(0, c.level), c.entry) << "level " << c.level;
}

TEST(LogoAnimationTest, PaletteStepStopsTheFadeAtBothEnds)
{
    LogoAnimation animation;
    QV::Image logo;
    const QV::Page page = logo.Create(4, 2, QV::PixelFormat8);
    int speed = 0;
    // A speed of 0 leaves the level alone but still writes the palette.
    animation.PaletteStep(page, speed);
    EXPECT_EQ(animation.GetLevel(), 0);
    EXPECT_EQ(page.GetPalette()[0], LogoAnimation::PaletteEntry(0, 0));

    // Fading in by 2 reaches colour after ten steps.
    speed = 2;
    // The speed passed by reference stays 2 as long as the end is not reached; the tenth step
    // reaches 20 and sets it to 0.
    for (int step = 1; step <= 9; ++step) {
        animation.PaletteStep(page, speed);
        EXPECT_EQ(animation.GetLevel(), 2 * step);
        EXPECT_EQ(speed, 2);
    }
    animation.PaletteStep(page, speed);
    EXPECT_EQ(animation.GetLevel(), 20);
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(page.GetPalette()[255], LogoAnimation::PaletteEntry(255, 20));
    animation.PaletteStep(page, speed);
    EXPECT_EQ(animation.GetLevel(), 20);

    // One step out, then in again: 19 + 2 passes 19 and stops at 20.
    speed = -1;
    animation.PaletteStep(page, speed);
    EXPECT_EQ(animation.GetLevel(), 19);
    speed = 2;
    // 19 + 2 would be 21; the level is held at 20 and the fade ends.
    animation.PaletteStep(page, speed);
    EXPECT_EQ(animation.GetLevel(), 20);
    EXPECT_EQ(speed, 0);

    // Fading out by 1 takes twenty steps.
    speed = -1;
    // Nineteen steps of -1 lead from 20 to 1, just short of the end.
    for (int step = 1; step <= 19; ++step)
        animation.PaletteStep(page, speed);
    EXPECT_EQ(animation.GetLevel(), 1);
    EXPECT_EQ(speed, -1);
    animation.PaletteStep(page, speed);
    EXPECT_EQ(animation.GetLevel(), 0);
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(page.GetPalette()[7], LogoAnimation::PaletteEntry(7, 0));
}

TEST(LogoAnimationTest, PatternFillsEveryStoredByteAndMovesItsPhases)
{
    LogoAnimation animation;
    QV::Image logo;
    animation.Create(logo, 5, 3);
    const QV::Page page = logo.GetFirstPage();
    EXPECT_EQ(page.GetFormat(), QV::PixelFormat8);
    EXPECT_EQ(page.GetWidth(), 5);
    EXPECT_EQ(page.GetHeight(), 3);
    // The rows must have padding bytes, or the checks at lastX would not reach beyond the
    // picture's width.
    ASSERT_GT(page.GetStride(), 5);
    EXPECT_EQ(page.GetPalette()[0], LogoAnimation::PaletteEntry(0, 0));
    using T = LogoAnimation;
    // The mean of four table values: phases 0 and 1 advance with y by 2 and 1, phases 2 and 3 with
    // x by 1 and 3.
    auto expected = [](std::array<uint8_t, 4> p, int x, int y) {
        return (T::T(p[0] + 2 * y) + T::T(p[1] + y) + T::T(p[2] + x) + T::T(p[3] + 3 * x)) / 4;
    };
    const int lastX = static_cast<int>(page.GetStride()) - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {lastX, 0}, {2, 1}, {lastX, 2}})
        EXPECT_EQ(page.GetBits()[page.GetStride() * y + x], expected({0, 0, 0, 0}, x, y)) << x << "," << y;
    // Stored row 0 is the bottom row of the picture.
    EXPECT_EQ(page.GetRow(2)[1], expected({0, 0, 0, 0}, 1, 0));

    // The phases move by 1, -2, 3 and -4 and wrap as bytes, so -2 reads as 254 and -4 as 252.
    EXPECT_EQ(animation.GetPhases(), (std::array<uint8_t, 4>{1, 254, 3, 252}));
    animation.PatternStep(page);
    EXPECT_EQ(page.GetBits()[page.GetStride() * 2 + 3], expected({1, 254, 3, 252}, 3, 2));
    // Create made one step, the call above the second, and these 254 complete 256, after which
    // each phase is back at 0.
    for (int step = 2; step < 256; ++step)
        animation.PatternStep(page);
    EXPECT_EQ(animation.GetPhases(), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// The frames and palettes prepared once must be those the formulas give, at
// every step of two turns of the cycle, on a page of a second size as well,
// and for every level.
TEST(LogoAnimationTest, PreparedFramesAndPalettesAreThoseTheFormulasGive)
{
    using T = LogoAnimation;
    LogoAnimation animation;
    // The same animation serves both sizes, so the second page starts from phases already moved,
    // and frames prepared for the first size must not be used for it.
    for (const auto& [width, height] : {std::pair{50, 20}, {7, 3}}) {
        QV::Image logo;
        animation.Create(logo, width, height);
        const QV::Page page = logo.GetFirstPage();
        // The table repeats after 128 entries, so the picture does so after 128 steps; 260 steps
        // go past two turns.
        for (int step = 0; step < 260; ++step) {
            // Read before the step, because the step draws with these phases and then changes
            // them.
            const std::array<uint8_t, 4> p = animation.GetPhases();
            animation.PatternStep(page);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < page.GetStride(); ++x) {
                    const int expected =
                        (T::T(p[0] + 2 * y) + T::T(p[1] + y) + T::T(p[2] + x) + T::T(p[3] + 3 * x)) / 4;
                    ASSERT_EQ(page.GetBits()[page.GetStride() * y + x], expected)
                        << width << "x" << height << " step " << step << " at " << x << "," << y;
                }
        }
    }
    // -1 and 21 lie just outside the fade's range; there too the prepared palette and the formula
    // must agree.
    for (int level = -1; level <= 21; ++level)
        for (int k = 0; k < 256; ++k)
            ASSERT_EQ(LogoAnimation::Palette(level)[static_cast<std::size_t>(k)], LogoAnimation::PaletteEntry(k, level))
                << "level " << level << " entry " << k;
}

} // namespace

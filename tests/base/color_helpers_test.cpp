/*
 * Checks two functions on packed colors against worked values: one shifts red, green and blue
 * towards more contrast, the other averages two colors.
 */
#include "base/color_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorHelpers, ContrastColorMovesAwayFromTheColorsOwnLightness)
{
    // The sum of the three channels sets the direction: 129 + 128 + 128 = 385 is light and loses
    // 40 in each, while 384 gains 40. A negative delta reverses this.
    const struct {
        DWORD color;
        int delta;
        DWORD expected;
    } cases[] = {
        {RGB(255, 255, 255), 40, RGB(215, 215, 215)},
        {RGB(0, 0, 0), 40, RGB(40, 40, 40)},
        {RGB(128, 128, 128), 40, RGB(168, 168, 168)},  // a sum of exactly 384 counts as dark
        {RGB(129, 128, 128), 40, RGB(89, 88, 88)},
        {RGB(250, 10, 10), 20, RGB(255, 30, 30)},       // clamped
        {RGB(250, 250, 5), 20, RGB(230, 230, 0)},       // clamped at 0
        {0x80FFFFFFu, 40, 0x80D7D7D7u},                 // alpha kept
        {RGB(10, 20, 30), -20, RGB(0, 0, 10)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::ContrastColor(c.color, c.delta), c.expected) << std::hex << c.color;
}

TEST(ColorHelpers, AverageColorHalvesEveryByteRoundingDown)
{
    // The top byte is averaged like the rest: 0xFF and 0x00 give 0x7F, and the lost half does not
    // carry into the byte below.
    const struct {
        DWORD a, b, expected;
    } cases[] = {
        {0xFF000000u, 0x00FFFFFFu, 0x7F7F7F7Fu},
        {0x00000001u, 0x00000000u, 0x00000000u},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0x10203040u, 0x30405060u, 0x20304050u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::AverageColor(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
}

} // namespace

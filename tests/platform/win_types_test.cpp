/*
 * Checks a * b / c rounded to the nearest integer, with -1 for a zero divisor or a result too
 * large for int.
 */
#include "platform/win_types.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct MulDivCase {
    int a, b, c, expected;
};

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsBadDivisor)
{
    // 5 * 1 / 2 is 2.5 and gives 3, and -5 gives -3. INT_MAX * 2 / 1 does not fit and gives -1,
    // while 65536 * 65536 / 65536 does fit, though its product needs more than 32 bits.
    const MulDivCase cases[] = {
        {10, 10, 4, 25},
        {5, 1, 2, 3},          // 2.5 rounds up
        {-5, 1, 2, -3},        // -2.5 rounds away from zero
        {5, -1, 2, -3},
        {-5, -1, 2, 3},
        {5, 1, -2, -3},
        {7, 1, 3, 2},          // 2.33
        {8, 1, 3, 3},          // 2.67
        {-7, 1, 3, -2},
        {-8, 1, 3, -3},
        {1, 1, 3, 0},
        {0, 12345, 7, 0},
        {65536, 65536, 65536, 65536},  // product needs 64 bits
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {1, 2, 0, -1},         // divisor 0
        {0, 0, 0, -1},
        {INT_MAX, 2, 1, -1},   // result does not fit
        {255, 100, 255, 100},
        {3, 50, 100, 2},       // 1.5 rounds up
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

} // namespace

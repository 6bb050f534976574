/*
 * Splits packed colours into bytes, computes on each one separately so that no carry spills into
 * its neighbour, and packs the results again.
 */
#include "base/color_helpers.h"

#include <algorithm>

namespace QV {
namespace {

int Channel(DWORD color, int shift) { return static_cast<int>((color >> shift) & 0xFF); }

DWORD Clamped(int value, int shift) { return static_cast<DWORD>(std::clamp(value, 0, 255)) << shift; }

} // namespace

DWORD ContrastColor(DWORD color, int delta)
{
    const int red = Channel(color, 0);
    const int green = Channel(color, 8);
    const int blue = Channel(color, 16);
    // Channels 200, 100 and 100 add up to 400, so a delta of 30 becomes -30 and gives 170, 70 and
    // 70.
    if (red + green + blue > 384)
        delta = -delta;
    return Clamped(red + delta, 0) | Clamped(green + delta, 8) | Clamped(blue + delta, 16) | (color & 0xFF000000u);
}

DWORD AverageColor(DWORD a, DWORD b)
{
    DWORD average = 0;
    for (int shift = 0; shift < 32; shift += 8)
        average |= static_cast<DWORD>((Channel(a, shift) + Channel(b, shift)) / 2) << shift;
    return average;
}

} // namespace QV

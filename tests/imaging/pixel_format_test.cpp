/*
 * Checks the tables and arithmetic of the pixel formats against fixed values: bit counts, palette
 * size and name, the choice of a format from a bit count, the row length in bytes, and two helpers
 * that reorder or pack colour channels. Numbers outside the known formats are included, as they
 * must give zeros and an empty name.
 */
#include "imaging/pixel_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace QV;

struct FormatCase {
    PixelFormat format;
    int bitsPerPixel;
    // The bits a pixel takes up in a row, which differ from its colour bits for 555: 15 of 16 are
    // used.
    int storageBits;
    int paletteSize;
    const wchar_t* name;
};

TEST(PixelFormat, TableValuesOfEveryFormat)
{
    const FormatCase cases[] = {
        {PixelFormat1, 1, 1, 2, L"1"},          {PixelFormat2, 2, 2, 4, L"2"},
        {PixelFormat4, 4, 4, 16, L"4"},         {PixelFormat8, 8, 8, 256, L"8"},
        {PixelFormat8Alpha, 8, 8, 256, L"8"},   {PixelFormat8GrayScale, 8, 8, 0, L"8"},
        {PixelFormat555, 15, 16, 0, L"555"},    {PixelFormat565, 16, 16, 0, L"565"},
        {PixelFormat24, 24, 24, 0, L"888"},     {PixelFormat32, 32, 32, 0, L"8888"},
        {PixelFormat32Alpha, 32, 32, 0, L"8888"}, {PixelFormat(11), 0, 0, 0, L""},
        {PixelFormat(-1), 0, 0, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(GetBitsPerPixel(c.format), c.bitsPerPixel);
        EXPECT_EQ(GetStorageBits(c.format), c.storageBits);
        EXPECT_EQ(GetPaletteSize(c.format), c.paletteSize);
        EXPECT_EQ(std::wstring(GetPixelFormatName(c.format)), c.name);
    }
}

TEST(PixelFormat, FromBitCount)
{
    // 16 bits mean 555 and not 565, and a count with no format of its own, such as 0 or 3, falls
    // back to 32 bits.
    const std::pair<int, PixelFormat> cases[] = {
        {1, PixelFormat1},   {2, PixelFormat2},   {4, PixelFormat4},  {8, PixelFormat8},  {15, PixelFormat555},
        {16, PixelFormat555}, {24, PixelFormat24}, {32, PixelFormat32}, {0, PixelFormat32}, {3, PixelFormat32},
    };
    for (const auto& [bits, format] : cases)
        EXPECT_EQ(GetPixelFormatFromBits(bits), format) << bits << " bits";
}

TEST(CalcStride, RoundsBitsUpToBytesThenRowsUpToFourBytes)
{
    struct Case {
        PixelFormat format;
        int width;
        int64_t stride;
    };
    // Five pixels of 24 bits are 15 bytes, rounded up to 16. INT_MAX pixels of 32 bits need a
    // 64-bit result; a negative width or an unknown format gives 0.
    const Case cases[] = {
        {PixelFormat1, 1, 4},          {PixelFormat1, 32, 4},       {PixelFormat1, 33, 8},
        {PixelFormat2, 17, 8},         {PixelFormat4, 9, 8},        {PixelFormat8, 5, 8},
        {PixelFormat555, 2, 4},        {PixelFormat555, 3, 8},      {PixelFormat565, 1, 4},
        {PixelFormat24, 3, 12},        {PixelFormat24, 1, 4},       {PixelFormat24, 5, 16},
        {PixelFormat32Alpha, 3, 12},   {PixelFormat32, 0, 0},       {PixelFormat24, -1, 0},
        {PixelFormat(11), 5, 0},       {PixelFormat32, INT_MAX, int64_t{INT_MAX} * 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcStride(c.format, c.width), c.stride) << "format " << c.format << ", width " << c.width;
}

TEST(PixelFormat, SwapRedBlueAndPackClamped)
{
    EXPECT_EQ(SwapRedBlue(0x11223344u), 0x11443322u);
    EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x00ABCDEFu)), 0x00ABCDEFu);
    EXPECT_EQ(PackClamped(1, 2, 3, 4), 0x04030201u);
    // The first argument lands in the lowest byte. Here -5 becomes 0x00 and 300 becomes 0xFF
    // before packing, so neither spills into its neighbour.
    EXPECT_EQ(PackClamped(-5, 300, 255, 0), 0x00FFFF00u);
}

} // namespace

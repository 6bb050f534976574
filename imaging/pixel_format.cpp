/*
 * Answers questions about a pixel format from one table indexed by the format code, and derives
 * default palettes and row strides from it.
 */
#include "imaging/pixel_format.h"

namespace QV {
namespace {

struct FormatInfo {
    int bitsPerPixel;
    int storageBits;
    int paletteSize;
    const wchar_t* name;
};

constexpr FormatInfo kFormats[] = {
    {1, 1, 2, L"1"},     {2, 2, 4, L"2"},     {4, 4, 16, L"4"},    {8, 8, 256, L"8"},
    {8, 8, 256, L"8"},   {8, 8, 0, L"8"},     {15, 16, 0, L"555"}, {16, 16, 0, L"565"},
    {24, 24, 0, L"888"}, {32, 32, 0, L"8888"}, {32, 32, 0, L"8888"},
};
// Catches a missing or extra row, but not rows in the wrong order: row n must describe format code
// n.
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == PixelFormat32Alpha + 1);

constexpr FormatInfo kUnknown = {0, 0, 0, L""};

const FormatInfo& InfoOf(PixelFormat format)
{
    // Codes from outside must not index the table; they get zeros and an empty name, hence a
    // stride of 0.
    return IsKnownPixelFormat(format) ? kFormats[format] : kUnknown;
}

} // namespace

int GetBitsPerPixel(PixelFormat format) { return InfoOf(format).bitsPerPixel; }
int GetStorageBits(PixelFormat format) { return InfoOf(format).storageBits; }
int GetPaletteSize(PixelFormat format) { return InfoOf(format).paletteSize; }

void FillDefaultPalette(PixelFormat format, uint32_t* palette)
{
    const int size = GetPaletteSize(format);
    if (size == 2) {
        palette[0] = 0x000000;
        palette[1] = 0xFFFFFF;
        return;
    }
    for (int i = 0; i < size; ++i)
        palette[i] = static_cast<uint32_t>(i) * 0x010101;
}

const wchar_t* GetPixelFormatName(PixelFormat format) { return InfoOf(format).name; }

PixelFormat GetPixelFormatFromBits(int bits)
{
    // 15 and 16 bits both give 555, so the bit count of a 565 page does not lead back to 565.
    switch (bits) {
    case 1: return PixelFormat1;
    case 2: return PixelFormat2;
    case 4: return PixelFormat4;
    case 8: return PixelFormat8;
    case 15:
    case 16: return PixelFormat555;
    case 24: return PixelFormat24;
    default: return PixelFormat32;
    }
}

int64_t CalcStride(PixelFormat format, int width)
{
    if (width < 0)
        return 0;
    // A 1-bit row of 33 pixels takes (33 + 7) / 8 = 5 bytes, padded to 8.
    const int64_t rowBytes = (static_cast<int64_t>(GetStorageBits(format)) * width + 7) / 8;
    return (rowBytes + 3) & ~int64_t{3};
}

} // namespace QV

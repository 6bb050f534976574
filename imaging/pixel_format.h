// Pixel format codes of image pages and what follows from them: bits per pixel,
// row strides, palette sizes and display names. Also the two colour helpers
// every pixel routine shares. Used by pages, surface locks, loaders and filters.
#pragma once

#include <cstdint>

namespace QV {

// The format code stored in a page record. The underlying type is fixed, so a
// value read from outside (an archive, a clipboard) may hold codes beyond 10;
// the helpers below give neutral answers for those.
enum PixelFormat : int32_t {
    PixelFormat1 = 0,          // 1-bit palette indices
    PixelFormat2 = 1,          // 2-bit palette indices
    PixelFormat4 = 2,          // 4-bit palette indices
    PixelFormat8 = 3,          // 8-bit palette indices
    PixelFormat8Alpha = 4,     // 8-bit indices, alpha in the palette's top byte
    PixelFormat8GrayScale = 5, // 8-bit grey levels
    PixelFormat555 = 6,        // 16-bit 5-5-5
    PixelFormat565 = 7,        // 16-bit 5-6-5
    PixelFormat24 = 8,         // blue, green, red
    PixelFormat32 = 9,         // blue, green, red, top byte unused
    PixelFormat32Alpha = 10,   // blue, green, red, alpha
};

constexpr bool IsKnownPixelFormat(int format) { return format >= PixelFormat1 && format <= PixelFormat32Alpha; }
constexpr bool IsPalettedFormat(int format) { return format >= PixelFormat1 && format <= PixelFormat8Alpha; }
constexpr bool HasAlpha(int format) { return format == PixelFormat8Alpha || format == PixelFormat32Alpha; }

// The table's bits per pixel (15 for 555), 32 for formats 9 and 10, 0 for unknown codes.
int GetBitsPerPixel(PixelFormat format);
// Bits a pixel takes in a row: 16 for 555, otherwise as GetBitsPerPixel.
int GetStorageBits(PixelFormat format);
// Palette entries of formats 0-4 (2, 4, 16, 256, 256); 0 for the others.
int GetPaletteSize(PixelFormat format);
// The palette a new page of the format starts with until its loader sets one
// (GetPaletteSize entries): black and white for two entries, else the grey
// ramp 0x000000, 0x010101, ... A loader of grey pictures relies on it.
void FillDefaultPalette(PixelFormat format, uint32_t* palette);
// "1", "2", "4", "8", "555", "565", "888"; "8888" for formats 9 and 10; "" for unknown codes.
const wchar_t* GetPixelFormatName(PixelFormat format);
// The format for a bit count: 1, 2, 4, 8, 15/16, 24; any other count gives format 9.
PixelFormat GetPixelFormatFromBits(int bits);

// Bytes per row: storage bits × width rounded up to whole bytes, then to a
// multiple of 4. Computed in 64 bits so that huge widths cannot wrap; 0 for a
// negative width or an unknown format.
int64_t CalcStride(PixelFormat format, int width);

// Exchanges bytes 0 and 2 (0x00BBGGRR <-> 0x00RRGGBB), keeping bytes 1 and 3.
constexpr uint32_t SwapRedBlue(uint32_t colour)
{
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

constexpr uint32_t ClampToByte(int value) { return value < 0 ? 0u : value > 255 ? 255u : static_cast<uint32_t>(value); }

// c0 | c1 << 8 | c2 << 16 | c3 << 24, each clamped to 0..255 first.
constexpr uint32_t PackClamped(int c0, int c1, int c2, int c3)
{
    return ClampToByte(c0) | ClampToByte(c1) << 8 | ClampToByte(c2) << 16 | ClampToByte(c3) << 24;
}

} // namespace QV

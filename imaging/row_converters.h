// Row routines over caller-supplied buffers: stored rows of every pixel format
// to 32-bit values (blue in bits 0-7, green 8-15, red 16-23, top byte 24-31),
// channel swaps and inversion, and the averaging cells that thumbnails are
// summed into. Used by the surface locks, the image sinks, loaders and filters.
// None allocates, none checks its buffers: the caller supplies count values.
#pragma once

#include <cstdint>

namespace QV {

// Palette indices (top byte 0) from a start column of a packed row.
void UnpackRow1(uint32_t* dst, const uint8_t* src, int count, int start);
void UnpackRow2(uint32_t* dst, const uint8_t* src, int count, int start);
void UnpackRow4(uint32_t* dst, const uint8_t* src, int count, int start);

// Paletted rows from column 0 to colours, top byte forced to 0xFF ...
void PaletteRow1(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette);
void PaletteRow2(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette);
void PaletteRow4(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette);
void PaletteRow8(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette);
// ... or kept as the palette has it (alpha in the palette).
void PaletteRow8Alpha(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette);

// From a start column: grey level in all three channels, top byte 0.
void GreyRow8(uint32_t* dst, const uint8_t* src, int count, int start);
// From a start column, top byte 0xFF; the low bits of each widened channel are 0.
void Row555ToArgb(uint32_t* dst, const uint8_t* src, int count, int start);
void Row565ToArgb(uint32_t* dst, const uint8_t* src, int count, int start);
void Row24ToArgb(uint32_t* dst, const uint8_t* src, int count, int start);

// count 3-byte pixels, bytes 0 and 2 exchanged.
void CopySwapRedBlue24(uint8_t* dst, const uint8_t* src, int count);
// Bytes 0 and 2 exchanged. dst may be src.
void SwapRedBlue32(uint32_t* dst, const uint32_t* src, int count);
// Colour bytes inverted (255 - byte), top byte kept. dst may be src.
void InvertRow32(uint32_t* dst, const uint32_t* src, int count);

// One target pixel of a shrinking scaler.
struct AveragingCell {
    uint32_t BlueSum;
    uint32_t GreenSum;
    uint32_t RedSum;
    uint32_t ColourCount;
    uint32_t AlphaSum;
    uint32_t SeenCount;
};
static_assert(sizeof(AveragingCell) == 24);

// Adds w source values into targetWidth (<= w) cells. Alpha-aware: every value
// counts as seen, only values with a non-zero top byte add colour and alpha.
// Exact row: every value adds its colour. Otherwise each cell takes one sample.
void AccumulateRow(const uint32_t* src, AveragingCell* cells, int targetWidth, int w, bool alphaAware,
                   bool exactRow);
// Rounded averages of count cells, alpha averaged over all values seen.
void ResolveCells32(const AveragingCell* cells, uint32_t* dst, int count);
// Truncated averages of count cells as 555 words.
void ResolveCells555(const AveragingCell* cells, uint16_t* dst, int count);

} // namespace QV

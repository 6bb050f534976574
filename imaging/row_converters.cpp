/*
 * Turns stored pixel rows into 32-bit values and averages such values into cells for shrinking.
 * Small readers fetch one packed value at a column, and two templates loop over them, so the
 * routines for 1, 2 and 4 bits differ just in the reader they pass. Averaging has two phases:
 * AccumulateRow adds one source row to the cells and may be called repeatedly, then ResolveCells32
 * or ResolveCells555 divides the sums. Nothing here clears the cells, so they must be zero before
 * the first row of each target row.
 */
#include "imaging/row_converters.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace QV {
namespace {

// The leftmost pixel sits in the highest bit: column 10 is bit 5 of byte 1, as 10 >> 3 = 1 and 7 -
// 2 = 5.
inline uint32_t Bit1(const uint8_t* src, int x) { return (src[x >> 3] >> (7 - (x & 7))) & 1u; }
inline uint32_t Bits2(const uint8_t* src, int x) { return (src[x >> 2] >> (6 - 2 * (x & 3))) & 3u; }
inline uint32_t Nibble(const uint8_t* src, int x) { return (x & 1) ? src[x >> 1] & 0x0Fu : src[x >> 1] >> 4; }
inline uint32_t Word16(const uint8_t* src, int x) { return LoadLE16(src + 2 * x); }

template <typename Unpack>
void UnpackRow(uint32_t* dst, const uint8_t* src, int count, int start, Unpack unpack)
{
    for (int i = 0; i < count; ++i)
        dst[i] = unpack(src, start + i);
}

// Indices are not range-checked, so the palette needs an entry for every value the reader can
// return: 2, 4, 16 or 256.
template <typename Unpack>
void PaletteRow(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette, Unpack unpack)
{
    for (int i = 0; i < count; ++i)
        dst[i] = palette[unpack(src, i)] | 0xFF000000u;
}

inline uint32_t Byte8(const uint8_t* src, int x) { return src[x]; }

// Adds one value's colour to a cell.
inline void AddColour(AveragingCell& cell, uint32_t value)
{
    // The 32-bit sums hold up to 16,843,009 values of 255 before they wrap.
    cell.BlueSum += value & 0xFF;
    cell.GreenSum += (value >> 8) & 0xFF;
    cell.RedSum += (value >> 16) & 0xFF;
    ++cell.ColourCount;
}

} // namespace

void UnpackRow1(uint32_t* dst, const uint8_t* src, int count, int start) { UnpackRow(dst, src, count, start, Bit1); }
void UnpackRow2(uint32_t* dst, const uint8_t* src, int count, int start) { UnpackRow(dst, src, count, start, Bits2); }
void UnpackRow4(uint32_t* dst, const uint8_t* src, int count, int start) { UnpackRow(dst, src, count, start, Nibble); }

void PaletteRow1(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette)
{
    PaletteRow(dst, src, count, palette, Bit1);
}
void PaletteRow2(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette)
{
    PaletteRow(dst, src, count, palette, Bits2);
}
void PaletteRow4(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette)
{
    PaletteRow(dst, src, count, palette, Nibble);
}
void PaletteRow8(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette)
{
    PaletteRow(dst, src, count, palette, Byte8);
}

void PaletteRow8Alpha(uint32_t* dst, const uint8_t* src, int count, const uint32_t* palette)
{
    for (int i = 0; i < count; ++i)
        dst[i] = palette[src[i]];
}

void GreyRow8(uint32_t* dst, const uint8_t* src, int count, int start)
{
    for (int i = 0; i < count; ++i)
        dst[i] = src[start + i] * 0x010101u;
}

void Row555ToArgb(uint32_t* dst, const uint8_t* src, int count, int start)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t w = Word16(src, start + i);
        // Each 5-bit channel moves to the top of its byte, so full red, 31, becomes 248 rather
        // than 255.
        dst[i] = 0xFF000000u | ((w >> 10) & 0x1F) << 19 | ((w >> 5) & 0x1F) << 11 | (w & 0x1F) << 3;
    }
}

void Row565ToArgb(uint32_t* dst, const uint8_t* src, int count, int start)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t w = Word16(src, start + i);
        // Green has six bits here and shifts by 10, so 63 becomes 252.
        dst[i] = 0xFF000000u | ((w >> 11) & 0x1F) << 19 | ((w >> 5) & 0x3F) << 10 | (w & 0x1F) << 3;
    }
}

void Row24ToArgb(uint32_t* dst, const uint8_t* src, int count, int start)
{
    const uint8_t* p = src + 3 * start;
    int i = 0;
    // Four pixels from three little-endian words at a time: the resampler and
    // the scalers read every row of large photographs through here.
    for (; i + 4 <= count; i += 4, p += 12) {
        const uint32_t w0 = LoadLE32(p);
        const uint32_t w1 = LoadLE32(p + 4);
        const uint32_t w2 = LoadLE32(p + 8);
        // The top byte of w0 is the next pixel's blue; the OR with 0xFF overrides it. Pixel 1 then
        // takes that byte from w0 >> 24 and its green and red from w1. Each step reads exactly 12
        // bytes, so it stays within the four pixels.
        dst[i] = 0xFF000000u | w0;
        dst[i + 1] = 0xFF000000u | w0 >> 24 | w1 << 8;
        dst[i + 2] = 0xFF000000u | w1 >> 16 | w2 << 16;
        dst[i + 3] = 0xFF000000u | w2 >> 8;
    }
    for (; i < count; ++i, p += 3)
        dst[i] = 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

void CopySwapRedBlue24(uint8_t* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i, dst += 3, src += 3) {
        // Saved before dst[0] is written, so the swap also works when dst is src.
        const uint8_t first = src[0];
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = first;
    }
}

void SwapRedBlue32(uint32_t* dst, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t v = src[i];
        dst[i] = (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | ((v >> 16) & 0xFFu);
    }
}

void InvertRow32(uint32_t* dst, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] = src[i] ^ 0x00FFFFFFu;
}

void AccumulateRow(const uint32_t* src, AveragingCell* cells, int targetWidth, int w, bool alphaAware,
                   bool exactRow)
{
    if (!alphaAware && !exactRow) {
        // The 64-bit product keeps i * w from overflowing. For w = 10 and four cells the samples
        // are columns 0, 2, 5 and 7.
        for (int i = 0; i < targetWidth; ++i)
            AddColour(cells[i], src[static_cast<int64_t>(i) * w / targetWidth]);
        return;
    }
    // Walks w source values over targetWidth cells: c counts down by the target
    // width per value and the walk moves on to the next cell when it runs out.
    AveragingCell* cell = cells;
    // For w = 5 and two cells, c starts at 6 and runs 4, 2, 0: the third value ends cell 0, c
    // becomes 5, and values 3 and 4 go to cell 1. With targetWidth <= w, one step per value is
    // enough to reach every cell.
    int c = w + targetWidth / 2;
    for (int x = 0; x < w; ++x) {
        const uint32_t value = src[x];
        if (alphaAware) {
            const uint32_t alpha = value >> 24;
            // A fully transparent value is left out of the colour sums so that its hidden colour
            // can't tint the average; it still counts as seen and lowers the alpha.
            if (alpha != 0) {
                AddColour(*cell, value);
                cell->AlphaSum += alpha;
            }
            ++cell->SeenCount;
        } else {
            AddColour(*cell, value);
        }
        c -= targetWidth;
        // The last value also moves the pointer on, to one past the last cell, which is not
        // accessed.
        if (c < targetWidth) {
            ++cell;
            c += w;
        }
    }
}

void ResolveCells32(const AveragingCell* cells, uint32_t* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        const AveragingCell& cell = cells[i];
        const uint32_t n = cell.ColourCount;
        uint32_t blue, green, red;
        // With no colour or a single one the sum is already the result, which also avoids dividing
        // by zero.
        if (n < 2) {
            blue = cell.BlueSum & 0xFF;
            green = cell.GreenSum & 0xFF;
            red = cell.RedSum & 0xFF;
        } else {
            blue = (cell.BlueSum + n / 2) / n;
            green = (cell.GreenSum + n / 2) / n;
            red = (cell.RedSum + n / 2) / n;
        }
        // Two values of alpha 255 and two of alpha 0 give (510 + 1) / 4 = 127.
        const uint32_t alpha = (cell.AlphaSum + (n >= 2 ? n / 2 : 0)) / std::max(cell.SeenCount, 1u);
        dst[i] = blue | green << 8 | red << 16 | alpha << 24;
    }
}

void ResolveCells555(const AveragingCell* cells, uint16_t* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        const AveragingCell& cell = cells[i];
        // An empty cell divides by 1 and comes out black.
        const uint32_t n = std::max(cell.ColourCount, 1u);
        const uint32_t blue = cell.BlueSum / n;
        const uint32_t green = cell.GreenSum / n;
        const uint32_t red = cell.RedSum / n;
        dst[i] = static_cast<uint16_t>((red & 0xF8) << 7 | (green & 0xF8) << 2 | blue >> 3);
    }
}

} // namespace QV

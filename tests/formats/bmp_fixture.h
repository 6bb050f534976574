// Builds Windows bitmap files in memory for loader tests: a 14-byte file
// header, an information header of 40, 108 or 124 bytes (the larger ones with
// their masks in place), colour table or masks, a gap, and the rows.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/fixture_bytes.h"

namespace QV::Test {

struct BmpFixture {
    uint32_t headerBytes = 40;
    int32_t width = 5;
    int32_t height = 3;  // negative: rows top-down
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;  // BI_RGB
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette;  // written as the colour table (blue lowest)
    std::vector<uint32_t> masks;    // red, green, blue (and alpha): after a 40-byte header, inside larger ones
    int32_t xPelsPerMeter = 3780;
    int32_t yPelsPerMeter = 2835;
    std::size_t gap = 0;            // bytes between the table and the rows
    bool offsetField = true;        // false: the offset field says 0
    Bytes rows;                     // as stored; empty: the pattern, stride-padded, in file order
    std::size_t truncate = 0;       // cut this many bytes off the end
};

inline void PutLE32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutLE16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline std::size_t BmpStride(int32_t width, int bitCount)
{
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// The pattern rows of the fixture, as the file stores them.
inline Bytes BmpPatternRows(const BmpFixture& f)
{
    const std::size_t stride = BmpStride(f.width, f.bitCount);
    const int32_t rows = f.height < 0 ? -f.height : f.height;
    Bytes out;
    for (int32_t r = 0; r < rows; ++r)
        for (std::size_t i = 0; i < stride; ++i)
            out.push_back(PatternSample(static_cast<int>(i), r, 0));
    return out;
}

inline Bytes BuildBmp(const BmpFixture& f)
{
    const bool bitFields = f.compression == 3;
    const std::size_t table = 4 * f.palette.size() + (bitFields && f.headerBytes == 40 ? 4 * f.masks.size() : 0);
    const std::size_t offset = 14 + f.headerBytes + table + f.gap;
    const Bytes rows = f.rows.empty() ? BmpPatternRows(f) : f.rows;
    Bytes out = {'B', 'M'};
    PutLE32(out, static_cast<uint32_t>(offset + rows.size()));
    PutLE32(out, 0);
    PutLE32(out, f.offsetField ? static_cast<uint32_t>(offset) : 0);
    PutLE32(out, f.headerBytes);
    PutLE32(out, static_cast<uint32_t>(f.width));
    PutLE32(out, static_cast<uint32_t>(f.height));
    PutLE16(out, f.planes);
    PutLE16(out, f.bitCount);
    PutLE32(out, f.compression);
    PutLE32(out, static_cast<uint32_t>(rows.size()));
    PutLE32(out, static_cast<uint32_t>(f.xPelsPerMeter));
    PutLE32(out, static_cast<uint32_t>(f.yPelsPerMeter));
    PutLE32(out, f.coloursUsed);
    PutLE32(out, 0);
    if (f.headerBytes > 40) {
        // V4 and V5: the masks, the colour space ("sRGB") and the rest zero.
        for (std::size_t i = 0; i < 4; ++i)
            PutLE32(out, i < f.masks.size() ? f.masks[i] : 0);
        PutLE32(out, 0x73524742);
        out.resize(14 + f.headerBytes, 0);
    } else if (bitFields) {
        for (uint32_t mask : f.masks)
            PutLE32(out, mask);
    }
    for (uint32_t colour : f.palette)
        PutLE32(out, colour);
    out.resize(out.size() + f.gap, 0xEE);
    out.insert(out.end(), rows.begin(), rows.end());
    out.resize(out.size() - std::min(f.truncate, out.size()));
    return out;
}

} // namespace QV::Test

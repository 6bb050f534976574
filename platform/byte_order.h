// Numbers stored in a byte order of their own (file formats, stored settings,
// messages between processes), read and written a byte at a time, so that
// neither the machine's byte order nor the alignment of the bytes matters.
#pragma once

#include <cstdint>

namespace QV {

constexpr uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
constexpr uint16_t LoadBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
constexpr uint32_t LoadBE32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
// In the order a file names (TIFF and EXIF: "MM" big-endian, "II" little-endian).
constexpr uint16_t Load16(const uint8_t* p, bool bigEndian) { return bigEndian ? LoadBE16(p) : LoadLE16(p); }
constexpr uint32_t Load32(const uint8_t* p, bool bigEndian) { return bigEndian ? LoadBE32(p) : LoadLE32(p); }

constexpr void StoreLE16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
constexpr void StoreLE32(uint8_t* p, uint32_t value)
{
    StoreLE16(p, value);
    StoreLE16(p + 2, value >> 16);
}
constexpr void StoreBE16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}
constexpr void StoreBE32(uint8_t* p, uint32_t value)
{
    StoreBE16(p, value >> 16);
    StoreBE16(p + 2, value);
}
constexpr void Store16(uint8_t* p, uint32_t value, bool bigEndian)
{
    bigEndian ? StoreBE16(p, value) : StoreLE16(p, value);
}
constexpr void Store32(uint8_t* p, uint32_t value, bool bigEndian)
{
    bigEndian ? StoreBE32(p, value) : StoreLE32(p, value);
}

} // namespace QV

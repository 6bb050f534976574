// Builds EXIF blocks ("Exif", 0, 0, then a TIFF structure) byte by byte for the
// tests of the EXIF scanners and the JPEG segments: directories of entries,
// values placed after them, in either byte order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace QV::Test {

struct ExifEntry {
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    uint32_t Value;        // the value field: a number, or the offset of the value
    bool InlineShort = false;  // Value is one SHORT standing in the field's first two bytes

    static ExifEntry Short(uint16_t tag, uint16_t value) { return {tag, 3, 1, value, true}; }
    static ExifEntry Long(uint16_t tag, uint32_t value) { return {tag, 4, 1, value}; }
    static ExifEntry At(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset)
    {
        return {tag, type, count, offset};
    }
};

class ExifBlockBuilder {
public:
    explicit ExifBlockBuilder(bool bigEndian) : m_bigEndian(bigEndian)
    {
        m_tiff = {bigEndian ? uint8_t('M') : uint8_t('I'), bigEndian ? uint8_t('M') : uint8_t('I')};
        Append16(42);
        Append32(0);  // IFD0, set by SetFirstDirectory
    }

    uint32_t Size() const { return static_cast<uint32_t>(m_tiff.size()); }
    void SetFirstDirectory(uint32_t offset) { Put32(4, offset); }

    void Put16(uint32_t at, uint16_t value)
    {
        Grow(at + 2);
        m_tiff[at + (m_bigEndian ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
        m_tiff[at + (m_bigEndian ? 1 : 0)] = static_cast<uint8_t>(value);
    }
    void Put32(uint32_t at, uint32_t value)
    {
        Grow(at + 4);
        for (int i = 0; i < 4; ++i)
            m_tiff[at + i] = static_cast<uint8_t>(value >> (m_bigEndian ? 24 - 8 * i : 8 * i));
    }
    uint32_t Append16(uint16_t value)
    {
        const uint32_t at = Size();
        Put16(at, value);
        return at;
    }
    uint32_t Append32(uint32_t value)
    {
        const uint32_t at = Size();
        Put32(at, value);
        return at;
    }
    uint32_t AppendBytes(std::string_view bytes)
    {
        const uint32_t at = Size();
        m_tiff.insert(m_tiff.end(), bytes.begin(), bytes.end());
        return at;
    }
    // A rational (two LONGs) at the end; returns its offset.
    uint32_t AppendRational(uint32_t numerator, uint32_t denominator)
    {
        const uint32_t at = Append32(numerator);
        Append32(denominator);
        return at;
    }

    // A directory at the end: count, entries, next-directory offset. Returns
    // its offset; entry i stands at offset + 2 + 12 * i.
    uint32_t AppendDirectory(const std::vector<ExifEntry>& entries, uint32_t next = 0)
    {
        const uint32_t at = Append16(static_cast<uint16_t>(entries.size()));
        for (const ExifEntry& e : entries) {
            Append16(e.Tag);
            Append16(e.Type);
            Append32(e.Count);
            if (e.InlineShort) {
                Append16(static_cast<uint16_t>(e.Value));
                Append16(0);
            } else {
                Append32(e.Value);
            }
        }
        Append32(next);
        return at;
    }
    // The value field of entry i of the directory at `directory`.
    static uint32_t ValueField(uint32_t directory, int i) { return directory + 2 + 12 * i + 8; }

    std::vector<uint8_t> Block() const
    {
        // Sized once: GCC 12 takes an insert behind the six header bytes for
        // a write out of bounds.
        std::vector<uint8_t> block(6 + m_tiff.size());
        const uint8_t header[6] = {'E', 'x', 'i', 'f', 0, 0};
        std::copy(header, header + 6, block.begin());
        std::copy(m_tiff.begin(), m_tiff.end(), block.begin() + 6);
        return block;
    }

private:
    void Grow(uint32_t size)
    {
        if (m_tiff.size() < size)
            m_tiff.resize(size);
    }

    bool m_bigEndian;
    std::vector<uint8_t> m_tiff;
};

} // namespace QV::Test

// Builds WordPerfect Graphics files in memory for loader tests (no common tool
// writes them): the header, version 1 and 2 records with their variable-length
// numbers, palette and bitmap records, and encoders for both versions' runs.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/fixture_bytes.h"

namespace QV::Test {

inline void PutLE(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The variable-length number of WPG records.
inline Bytes WpLong(uint32_t value)
{
    Bytes out;
    if (value < 0xFF) {
        out.push_back(static_cast<uint8_t>(value));
    } else if (value < 0x8000) {
        out.push_back(0xFF);
        PutLE(out, value, 2);
    } else {
        out.push_back(0xFF);
        PutLE(out, 0x8000 | (value >> 16), 2);
        PutLE(out, value & 0xFFFF, 2);
    }
    return out;
}

class WpgFile {
public:
    // The 16-byte header; the records follow it.
    explicit WpgFile(int version) : m_version(version)
    {
        m_bytes = {0xFF, 'W', 'P', 'C'};
        PutLE(m_bytes, 16, 4);  // first record
        m_bytes.push_back(1);   // product: WordPerfect
        m_bytes.push_back(0x16);
        m_bytes.push_back(static_cast<uint8_t>(version));
        m_bytes.push_back(0);   // minor version
        PutLE(m_bytes, 0, 2);   // no encryption
        PutLE(m_bytes, 0, 2);
    }

    // A record of the file's version (WPG2: class 0, no extension).
    WpgFile& Record(uint8_t type, const Bytes& body)
    {
        if (m_version == 2)
            m_bytes.push_back(0);
        m_bytes.push_back(type);
        if (m_version == 2)
            m_bytes.push_back(0);
        const Bytes length = WpLong(static_cast<uint32_t>(body.size()));
        m_bytes.insert(m_bytes.end(), length.begin(), length.end());
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        return *this;
    }

    // Version 1: entries start .. end - 1, red, green and blue each.
    WpgFile& Palette1(uint16_t start, uint16_t end, const Bytes& rgb)
    {
        Bytes body;
        PutLE(body, start, 2);
        PutLE(body, end, 2);
        body.insert(body.end(), rgb.begin(), rgb.end());
        return Record(0x0E, body);
    }

    // Version 1 bitmap (type 0x0B, or 0x14 with its rotation and corners) of runs.
    WpgFile& Bitmap1(uint16_t width, uint16_t height, uint16_t depth, const Bytes& runs, bool rotated = false)
    {
        Bytes body;
        if (rotated)
            for (uint32_t value : {0u, 0u, 0u, 100u, 100u})
                PutLE(body, value, 2);
        for (uint32_t value : {uint32_t{width}, uint32_t{height}, uint32_t{depth}, 75u, 75u})
            PutLE(body, value, 2);
        body.insert(body.end(), runs.begin(), runs.end());
        return Record(rotated ? 0x14 : 0x0B, body);
    }

    // Version 2: `count` entries from `start`, red, green, blue and alpha each.
    WpgFile& Palette2(uint16_t start, uint16_t count, const Bytes& rgba)
    {
        Bytes body;
        PutLE(body, start, 2);
        PutLE(body, count, 2);
        body.insert(body.end(), rgba.begin(), rgba.end());
        return Record(12, body);
    }

    WpgFile& Bitmap2(uint16_t width, uint16_t height, uint8_t depthCode, uint8_t compression, const Bytes& data)
    {
        Bytes body;
        PutLE(body, width, 2);
        PutLE(body, height, 2);
        body.push_back(depthCode);
        body.push_back(compression);
        body.insert(body.end(), data.begin(), data.end());
        return Record(14, body);
    }

    operator Bytes() const { return m_bytes; }

private:
    int m_version;
    Bytes m_bytes;
};

// Version 1 runs of the rows joined: repeats of 3 or more equal bytes, the
// rest as literals (at most 127 bytes a token), a row equal to the one before
// as a row repeat.
inline Bytes EncodeWpg1(const std::vector<Bytes>& rows)
{
    Bytes out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0 && rows[r] == rows[r - 1]) {
            out.push_back(0x00);
            out.push_back(1);
            continue;
        }
        const Bytes& row = rows[r];
        std::size_t i = 0;
        while (i < row.size()) {
            std::size_t run = 1;
            while (i + run < row.size() && run < 127 && row[i + run] == row[i])
                ++run;
            if (run >= 3) {
                out.push_back(static_cast<uint8_t>(0x80 | run));
                out.push_back(row[i]);
                i += run;
                continue;
            }
            std::size_t literal = std::min<std::size_t>(row.size() - i, 127);
            for (std::size_t k = 0; k + 2 < literal; ++k)
                if (row[i + k] == row[i + k + 1] && row[i + k] == row[i + k + 2]) {
                    literal = std::max<std::size_t>(k, 1);
                    break;
                }
            out.push_back(static_cast<uint8_t>(literal));
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                       row.begin() + static_cast<std::ptrdiff_t>(i + literal));
            i += literal;
        }
    }
    return out;
}

// Version 2 runs of single-byte samples: repeats of 3 or more as REP tokens,
// the rest as literal (NRP) tokens, at most 125 bytes each so that no token
// is one of the special ones (0x7D-0x7F, 0xFD-0xFF).
inline Bytes EncodeWpg2(const std::vector<Bytes>& rows)
{
    Bytes data;
    for (const Bytes& row : rows)
        data.insert(data.end(), row.begin(), row.end());
    Bytes out;
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 1;
        while (i + run < data.size() && run < 125 && data[i + run] == data[i])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        std::size_t literal = std::min<std::size_t>(data.size() - i, 125);
        for (std::size_t k = 0; k + 2 < literal; ++k)
            if (data[i + k] == data[i + k + 1] && data[i + k] == data[i + k + 2]) {
                literal = std::max<std::size_t>(k, 1);
                break;
            }
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + literal));
        i += literal;
    }
    return out;
}

} // namespace QV::Test

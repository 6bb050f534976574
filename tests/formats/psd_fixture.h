// Builds Photoshop PSD files in memory for loader tests: the header, colour
// mode data, image resources ("8BIM" blocks), a layer section and the
// composite image, raw or PackBits-compressed with its row byte counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/fixture_bytes.h"

namespace QV::Test {

struct PsdFixture {
    uint16_t version = 1;
    uint16_t channels = 3;
    uint32_t width = 4;
    uint32_t height = 3;
    uint16_t depth = 8;
    uint16_t mode = 3;  // RGB
    Bytes colourModeData;
    Bytes imageResources;  // the whole section, e.g. PsdResource(...) joined
    Bytes layerSection;    // the section's content, written after its length
    bool layerLengthEight = false;  // write the layer section as the length 8 and two lengths, the second skipped
    uint16_t compression = 0;  // 0 raw, 1 PackBits
    // Rows of each channel, top-down, rowBytes each; missing channels are
    // filled with the pattern (sample c of pixel x, y).
    std::vector<Bytes> channelRows;
    // Write no image data at all (for headers that claim more than is there).
    bool omitImageData = false;
    // Cut the file this many bytes short of its end.
    std::size_t truncate = 0;
};

inline void PutBE(Bytes& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One image resource block with an empty name, its data padded to even length.
inline Bytes PsdResource(uint16_t id, const Bytes& data)
{
    Bytes block = {'8', 'B', 'I', 'M'};
    PutBE(block, id, 2);
    block.push_back(0);  // empty Pascal name, padded to two bytes
    block.push_back(0);
    PutBE(block, data.size(), 4);
    block.insert(block.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        block.push_back(0);
    return block;
}

// PackBits as Photoshop writes it: runs of three or more equal bytes as
// repeats, the rest as literals of at most 128 bytes.
inline Bytes PackBits(const Bytes& row)
{
    Bytes out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(static_cast<int8_t>(1 - static_cast<int>(run))));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t literal = 0;
        while (i + literal < row.size() && literal < 128) {
            if (i + literal + 2 < row.size() && row[i + literal] == row[i + literal + 1] &&
                row[i + literal] == row[i + literal + 2])
                break;
            ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                   row.begin() + static_cast<std::ptrdiff_t>(i + literal));
        i += literal;
    }
    return out;
}

inline std::size_t PsdRowBytes(const PsdFixture& f)
{
    return f.depth == 1 ? (f.width + 7) / 8 : static_cast<std::size_t>(f.width) * f.depth / 8;
}

// The rows of channel c: the fixture's own or the pattern.
inline std::vector<Bytes> PsdChannelRows(const PsdFixture& f, std::size_t c)
{
    if (c < f.channelRows.size()) {
        std::vector<Bytes> rows;
        const std::size_t rowBytes = PsdRowBytes(f);
        for (uint32_t y = 0; y < f.height; ++y)
            rows.emplace_back(f.channelRows[c].begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                              f.channelRows[c].begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
        return rows;
    }
    std::vector<Bytes> rows(f.height);
    for (uint32_t y = 0; y < f.height; ++y)
        for (std::size_t i = 0; i < PsdRowBytes(f); ++i)
            rows[y].push_back(PatternSample(static_cast<int>(i), static_cast<int>(y), static_cast<int>(c)));
    return rows;
}

inline Bytes BuildPsd(const PsdFixture& f)
{
    Bytes out = {'8', 'B', 'P', 'S'};
    PutBE(out, f.version, 2);
    out.insert(out.end(), 6, 0);
    PutBE(out, f.channels, 2);
    PutBE(out, f.height, 4);
    PutBE(out, f.width, 4);
    PutBE(out, f.depth, 2);
    PutBE(out, f.mode, 2);
    PutBE(out, f.colourModeData.size(), 4);
    out.insert(out.end(), f.colourModeData.begin(), f.colourModeData.end());
    PutBE(out, f.imageResources.size(), 4);
    out.insert(out.end(), f.imageResources.begin(), f.imageResources.end());
    if (f.layerLengthEight) {
        PutBE(out, 8, 4);
        PutBE(out, 0, 4);
        PutBE(out, f.layerSection.size(), 4);
    } else {
        PutBE(out, f.layerSection.size(), 4);
    }
    out.insert(out.end(), f.layerSection.begin(), f.layerSection.end());
    PutBE(out, f.compression, 2);

    std::vector<std::vector<Bytes>> channels;
    for (std::size_t c = 0; c < f.channels && !f.omitImageData; ++c)
        channels.push_back(PsdChannelRows(f, c));
    if (f.compression == 1) {
        Bytes data;
        for (const auto& rows : channels)
            for (const Bytes& row : rows) {
                const Bytes packed = PackBits(row);
                PutBE(out, packed.size(), 2);
                data.insert(data.end(), packed.begin(), packed.end());
            }
        out.insert(out.end(), data.begin(), data.end());
    } else {
        for (const auto& rows : channels)
            for (const Bytes& row : rows)
                out.insert(out.end(), row.begin(), row.end());
    }
    out.resize(out.size() - std::min(f.truncate, out.size()));
    return out;
}

} // namespace QV::Test

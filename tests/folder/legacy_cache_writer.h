// Writes per-folder cache files of earlier releases for tests: the "V1.3" file
// (text header, entry count or extended header, zlib stream of entries) and
// the older file (one zlib stream), with packed bitmaps, Windows shell ID lists
// of files, and any length told wrongly or any stream cut short on demand.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "platform/file_time.h"

namespace QV::Test {

using LegacyBytes = std::vector<uint8_t>;

inline void PutLe16(LegacyBytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutLe32(LegacyBytes& out, uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

inline void PutBytes(LegacyBytes& out, const std::string& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
inline void PutBytes(LegacyBytes& out, const LegacyBytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// A packed bottom-up bitmap of `bits` per pixel (1, 4, 8: a grey palette of
// 2, 16 or 256 entries; 24: none) whose every pixel is `shade` (an index for
// palette formats); `header` 40 bytes, then the colours, then the rows.
inline LegacyBytes PackedDib(int width, int height, int bits, uint8_t shade)
{
    LegacyBytes out;
    const int stride = ((width * bits + 31) / 32) * 4;
    const int colours = bits <= 8 ? (1 << bits) : 0;
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(width));
    PutLe32(out, static_cast<uint32_t>(height));
    PutLe16(out, 1);
    PutLe16(out, static_cast<uint32_t>(bits));
    PutLe32(out, 0);  // BI_RGB
    PutLe32(out, static_cast<uint32_t>(stride * height));
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, 0);
    PutLe32(out, 0);
    for (int i = 0; i < colours; ++i) {
        const auto grey = static_cast<uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
        out.insert(out.end(), {grey, grey, grey, 0});
    }
    for (int y = 0; y < height; ++y) {
        LegacyBytes row(static_cast<std::size_t>(stride), 0);
        if (bits == 24) {
            std::fill(row.begin(), row.begin() + 3 * width, shade);
        } else if (bits == 8) {
            std::fill(row.begin(), row.begin() + width, shade);
        } else {
            // Index `shade` repeated across the packed row.
            uint8_t packed = 0;
            for (int k = 0; k < 8 / bits; ++k)
                packed = static_cast<uint8_t>(packed << bits | (shade & ((1 << bits) - 1)));
            std::fill(row.begin(), row.begin() + (width * bits + 7) / 8, packed);
        }
        PutBytes(out, row);
    }
    return out;
}

// One entry of a "V1.3" file. Any length may be told wrongly.
struct V13Entry {
    std::string name;
    uint64_t writeTicks = 0;
    std::string statistics = "640x480x24";
    std::string secondText = "unused";
    LegacyBytes iptc;
    LegacyBytes bitmap;
    // The two words whose product is the bitmap's length; by default the
    // bitmap's length and 1.
    std::optional<uint32_t> a;
    std::optional<uint32_t> b;
    std::optional<uint32_t> nameLength;
    std::optional<uint32_t> statisticsLength;
    std::optional<uint32_t> secondLength;
    std::optional<uint32_t> iptcLength;

    LegacyBytes Bytes() const
    {
        LegacyBytes out;
        PutLe32(out, nameLength.value_or(static_cast<uint32_t>(name.size())));
        PutBytes(out, name);
        PutLe32(out, static_cast<uint32_t>(writeTicks));
        PutLe32(out, static_cast<uint32_t>(writeTicks >> 32));
        for (int i = 0; i < 3; ++i)
            PutLe32(out, 0x11111111u * static_cast<uint32_t>(i + 1));
        PutLe32(out, 0xFFFFFFFF);  // flags, not read
        PutLe32(out, 7);
        PutLe32(out, 8);
        PutLe32(out, 9);
        PutLe32(out, a.value_or(static_cast<uint32_t>(bitmap.size())));
        PutLe32(out, b.value_or(1));
        PutLe32(out, 10);
        PutLe32(out, 11);
        PutLe32(out, statisticsLength.value_or(static_cast<uint32_t>(statistics.size())));
        PutBytes(out, statistics);
        PutLe32(out, secondLength.value_or(static_cast<uint32_t>(secondText.size())));
        PutBytes(out, secondText);
        PutLe32(out, iptcLength.value_or(static_cast<uint32_t>(iptc.size())));
        PutBytes(out, iptc);
        PutBytes(out, bitmap);
        return out;
    }
};

inline LegacyBytes Deflate(const LegacyBytes& data)
{
    uLongf size = compressBound(data.size());
    LegacyBytes out(size);
    compress2(out.data(), &size, data.data(), data.size(), 9);
    out.resize(size);
    return out;
}

// A "V1.3" file: the header text, then either the entry count, or 0 and the
// extended header (its block length, a reserved word, the count, the
// thumbnail size, and `extraHeaderBytes` more), then the compressed entries.
struct V13File {
    std::vector<V13Entry> entries;
    bool extendedHeader = false;
    uint32_t extraHeaderBytes = 0;
    std::optional<uint32_t> headerLength;  // the block length told, when not the true one
    SIZE thumbnailSize{100, 100};
    std::optional<uint32_t> count;  // the entry count told, when not the true one
    std::string headerText = "Quorvandale V2.0 Cache File V1.3\nThis File Cannot be edited!";
    // Cuts the uncompressed entries (or, with cutCompressed, the zlib stream) to this many bytes.
    std::optional<std::size_t> cutAt;
    bool cutCompressed = false;
    bool rawEntries = false;  // the entries without compression (not a zlib stream)

    LegacyBytes Bytes() const
    {
        LegacyBytes out;
        PutBytes(out, headerText);
        out.resize(100, 0);
        const uint32_t told = count.value_or(static_cast<uint32_t>(entries.size()));
        if (extendedHeader) {
            PutLe32(out, 0);
            PutLe32(out, headerLength.value_or(20 + extraHeaderBytes));
            PutLe32(out, 0);
            PutLe32(out, told);
            PutLe32(out, static_cast<uint32_t>(thumbnailSize.cx));
            PutLe32(out, static_cast<uint32_t>(thumbnailSize.cy));
            out.insert(out.end(), extraHeaderBytes, 0xEE);
        } else {
            PutLe32(out, told);
        }
        LegacyBytes body;
        for (const V13Entry& entry : entries)
            PutBytes(body, entry.Bytes());
        if (cutAt && !cutCompressed)
            body.resize(std::min(body.size(), *cutAt));
        LegacyBytes stream = rawEntries ? body : Deflate(body);
        if (cutAt && cutCompressed)
            stream.resize(std::min(stream.size(), *cutAt));
        PutBytes(out, stream);
        return out;
    }
    void WriteTo(const std::filesystem::path& path) const
    {
        const LegacyBytes bytes = Bytes();
        WriteText(path, std::string(bytes.begin(), bytes.end()));
    }
};

// A Windows shell ID list of one file in its folder: the file entry with its
// 8.3 name and, unless `longName` is empty, the extension block (version 3)
// holding the long name in UTF-16; then the list's terminator. `secondId`
// adds another ID after it (an item below a sub-folder).
inline LegacyBytes FileIdList(const std::string& shortName, const std::u16string& longName, bool secondId = false)
{
    LegacyBytes id;
    id.push_back(0x32);  // a file
    id.push_back(0);
    PutLe32(id, 1234);    // size
    PutLe32(id, 0);       // DOS date and time
    PutLe16(id, 0x20);    // attributes
    PutBytes(id, shortName);
    id.push_back(0);
    if (id.size() % 2 != 0)
        id.push_back(0);
    if (!longName.empty()) {
        LegacyBytes block;
        PutLe16(block, 0);  // size, set below
        PutLe16(block, 3);
        PutLe32(block, 0xBEEF0004);
        PutLe32(block, 0);
        PutLe32(block, 0);
        PutLe16(block, 0x14);
        PutLe16(block, 0);
        for (const char16_t unit : longName)
            PutLe16(block, unit);
        PutLe16(block, 0);
        PutLe16(block, 4);  // offset of the block from the ID's start, as written by the shell
        block[0] = static_cast<uint8_t>(block.size());
        block[1] = static_cast<uint8_t>(block.size() >> 8);
        PutBytes(id, block);
    }
    LegacyBytes list;
    PutLe16(list, static_cast<uint32_t>(id.size() + 2));
    PutBytes(list, id);
    if (secondId) {
        PutLe16(list, 6);
        list.insert(list.end(), {0x31, 0, 0, 0});
    }
    PutLe16(list, 0);
    return list;
}

// One entry of the older file.
struct OldEntry {
    LegacyBytes idList;
    LegacyBytes data;  // a CF_DIB block; none: the entry carries no thumbnail
    std::optional<uint32_t> idLength;
    std::optional<uint32_t> dataLength;

    LegacyBytes Bytes() const
    {
        LegacyBytes out;
        PutLe32(out, idLength.value_or(static_cast<uint32_t>(idList.size())));
        PutBytes(out, idList);
        for (int i = 0; i < 5; ++i)
            PutLe32(out, 100 + static_cast<uint32_t>(i));
        const bool hasData = !data.empty() || dataLength.has_value();
        PutLe32(out, hasData ? 8u | 1u : 1u);
        if (hasData) {
            for (int i = 0; i < 4; ++i)
                PutLe32(out, 200 + static_cast<uint32_t>(i));
            PutLe32(out, dataLength.value_or(static_cast<uint32_t>(data.size())));
            PutLe32(out, 205);
            PutBytes(out, data);
        }
        return out;
    }
};

struct OldFile {
    std::vector<OldEntry> entries;
    uint32_t version = 1;
    std::optional<std::size_t> cutAt;  // of the uncompressed stream

    void WriteTo(const std::filesystem::path& path) const
    {
        LegacyBytes body;
        PutLe32(body, version);
        PutLe32(body, static_cast<uint32_t>(entries.size()));
        for (const OldEntry& entry : entries)
            PutBytes(body, entry.Bytes());
        if (cutAt)
            body.resize(std::min(body.size(), *cutAt));
        const LegacyBytes stream = Deflate(body);
        WriteText(path, std::string(stream.begin(), stream.end()));
    }
};

} // namespace QV::Test

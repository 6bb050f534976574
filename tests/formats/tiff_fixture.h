// Builds TIFF files in memory with libtiff for loader tests: one page per
// directory, in Intel ("II") or Motorola ("MM") byte order, any samples per
// pixel, bits per sample, photometric interpretation and compression, with a
// palette, extra tags (IPTC, XMP, ICC...) and strips or tiles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tiffio.h>

#include "formats/fixture_bytes.h"

namespace QV::Test {

// WriteTiffPage hands the value to libtiff as a count and a pointer, so only tags whose field
// takes that pair belong here; a tag that wants a plain number would misread the arguments.
struct TiffTag {
    ttag_t tag;   // TIFFTAG_RICHTIFFIPTC, TIFFTAG_XMLPACKET, TIFFTAG_ICCPROFILE (byte-array tags)
    Bytes value;
};

// The defaults make a 16 x 8 RGB page of 48-byte rows in two strips of four rows. Tests set just
// the fields that matter to them.
struct TiffPage {
    int width = 16;
    int height = 8;
    int samplesPerPixel = 3;
    int bitsPerSample = 8;
    int photometric = PHOTOMETRIC_RGB;
    int compression = COMPRESSION_NONE;
    int predictor = PREDICTOR_NONE;  // PREDICTOR_HORIZONTAL with LZW or Deflate
    int rowsPerStrip = 4;
    int tileSize = 0;  // > 0: tiles of this size (a multiple of 16) instead of strips; whole-byte samples only
    int orientation = ORIENTATION_TOPLEFT;
    int extraSampleType = -1;  // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA for the last sample
    // PHOTOMETRIC_PALETTE: 2^bits entries of 16-bit red, green and blue; empty: a grey ramp.
    std::vector<uint16_t> red, green, blue;
    std::vector<TiffTag> tags;
    // Top-down rows as TIFF stores them (packed, native-endian 16-bit samples);
    // empty: the pattern.
    Bytes rows;
};

namespace Detail {

// The file as libtiff's client callbacks see it. The position may lie past the end of the data: a
// read there gives 0 bytes and a write fills the gap.
struct TiffMemory {
    Bytes data;
    toff_t position = 0;
};

// A request that reaches past the end is cut to what is left; the short count is how libtiff
// learns that the data has ended.
inline tmsize_t TiffMemoryRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* memory = static_cast<TiffMemory*>(handle);
    const toff_t available = memory->position < memory->data.size() ? memory->data.size() - memory->position : 0;
    const auto count = static_cast<tmsize_t>(std::min<toff_t>(available, static_cast<toff_t>(size)));
    std::memcpy(buffer, memory->data.data() + memory->position, static_cast<std::size_t>(count));
    memory->position += static_cast<toff_t>(count);
    return count;
}

// Overwrites what lies under the position and grows the data only for the part beyond its end.
// With 8 bytes held and the position at 10, writing 4 makes the size 14 and leaves bytes 8 and 9
// zero.
inline tmsize_t TiffMemoryWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* memory = static_cast<TiffMemory*>(handle);
    const toff_t end = memory->position + static_cast<toff_t>(size);
    if (end > memory->data.size())
        memory->data.resize(static_cast<std::size_t>(end));
    std::memcpy(memory->data.data() + memory->position, buffer, static_cast<std::size_t>(size));
    memory->position = end;
    return size;
}

// The offset is unsigned, so a step back arrives wrapped round: 2^64 - 1 added to position 10
// overflows to 9. No bound is checked here.
inline toff_t TiffMemorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* memory = static_cast<TiffMemory*>(handle);
    if (whence == SEEK_CUR)
        offset += memory->position;
    else if (whence == SEEK_END)
        offset += memory->data.size();
    memory->position = offset;
    return offset;
}

// Nothing is released: the TiffMemory belongs to the caller, who reads the data after TIFFClose.
inline int TiffMemoryClose(thandle_t) { return 0; }
inline toff_t TiffMemorySize(thandle_t handle) { return static_cast<TiffMemory*>(handle)->data.size(); }
// Returning 0 says that the file cannot be mapped, so libtiff goes through the read and seek
// callbacks instead.
inline int TiffMemoryMap(thandle_t, void**, toff_t*) { return 0; }
inline void TiffMemoryUnmap(thandle_t, void*, toff_t) {}

// A row ends on a whole byte: 7 pixels of one 4-bit sample are 28 bits and take 4 bytes. The cast
// comes first so that the product is computed in std::size_t.
inline std::size_t TiffRowBytes(const TiffPage& page)
{
    return (static_cast<std::size_t>(page.width) * page.samplesPerPixel * page.bitsPerSample + 7) / 8;
}

// The pattern runs over bytes, not pixels: with 4-bit samples one pattern value makes two pixels.
inline Bytes TiffPatternRows(const TiffPage& page)
{
    const std::size_t rowBytes = TiffRowBytes(page);
    Bytes rows(rowBytes * page.height);
    for (int y = 0; y < page.height; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows[rowBytes * y + i] = PatternSample(static_cast<int>(i), y, 0);
    return rows;
}

// Writes one directory in the order libtiff needs: the tags that define the layout, then the
// pixels, then the directory itself. A page that libtiff refuses ends in an exception, and the
// caller still has to close the handle.
inline void WriteTiffPage(TIFF* tiff, const TiffPage& page, int pageIndex, int pageCount)
{
    const Bytes rows = page.rows.empty() ? TiffPatternRows(page) : page.rows;
    const std::size_t rowBytes = TiffRowBytes(page);
    // The copies below trust this size. Surplus bytes are accepted and ignored.
    if (rows.size() < rowBytes * page.height)
        throw std::runtime_error("BuildTiff: fewer row bytes than the size needs");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
    // The predictor is a field of the LZW and Deflate codecs, so libtiff knows it only once the
    // compression has been set.
    if (page.predictor != PREDICTOR_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, page.predictor);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, page.orientation);
    if (pageCount > 1) {
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, pageIndex, pageCount);
    }
    if (page.extraSampleType >= 0) {
        const uint16_t extra = static_cast<uint16_t>(page.extraSampleType);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (page.photometric == PHOTOMETRIC_PALETTE) {
        // A colour map given by the test must have this many entries in each of its three lists,
        // since libtiff reads 2^bits values from every pointer: 16 for 4-bit samples.
        const std::size_t entries = std::size_t{1} << page.bitsPerSample;
        std::vector<uint16_t> red = page.red, green = page.green, blue = page.blue;
        // Only red is looked at, so a test that sets it must set green and blue too. The ramp
        // spans the full range: at 4 bits entry 1 is 4369 and entry 15 is 65535.
        if (red.empty()) {
            red.resize(entries);
            for (std::size_t i = 0; i < entries; ++i)
                red[i] = static_cast<uint16_t>(i * 65535 / (entries - 1));
            green = blue = red;
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    for (const TiffTag& tag : page.tags) {
        // libtiff counts the IPTC tag in 32-bit words, the others in bytes.
        Bytes value = tag.value;
        uint32_t count = static_cast<uint32_t>(value.size());
        if (tag.tag == TIFFTAG_RICHTIFFIPTC) {
            // Rounds up to whole words with zero bytes: 5 bytes become 8, counted as 2.
            value.resize((value.size() + 3) / 4 * 4);
            count = static_cast<uint32_t>(value.size() / 4);
        }
        TIFFSetField(tiff, tag.tag, count, value.data());
    }

    if (page.tileSize > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, page.tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, page.tileSize);
        const std::size_t bytesPerPixel = static_cast<std::size_t>(page.samplesPerPixel) * page.bitsPerSample / 8;
        // The tile size follows from the tags set so far, so it can be asked for only after the
        // tile width and length.
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (int ty = 0; ty < page.height; ty += page.tileSize) {
            for (int tx = 0; tx < page.width; tx += page.tileSize) {
                // Tiles at the right and bottom edges are filled only in part; without this they
                // would carry pixels of the tile before.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = 0; y < page.tileSize && ty + y < page.height; ++y) {
                    // With width 37 and tiles of 32, the second tile of a row takes 5 columns.
                    const int columns = std::min(page.tileSize, page.width - tx);
                    std::memcpy(tile.data() + bytesPerPixel * page.tileSize * y,
                                rows.data() + rowBytes * (ty + y) + bytesPerPixel * tx, bytesPerPixel * columns);
                }
                if (TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0) < 0)
                    throw std::runtime_error("BuildTiff: a tile was not written");
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
        Bytes row(rowBytes);
        for (int y = 0; y < page.height; ++y) {
            // libtiff may swap bytes inside the buffer it is given, so each row goes through a
            // copy and `rows` stays as it was.
            std::memcpy(row.data(), rows.data() + rowBytes * y, rowBytes);
            if (TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) < 0)
                throw std::runtime_error("BuildTiff: a row was not written");
        }
    }
    // Writing the directory also starts a new empty one, which is what lets the next page begin
    // with its own tags.
    if (!TIFFWriteDirectory(tiff))
        throw std::runtime_error("BuildTiff: a directory was not written");
}

} // namespace Detail

// Throws std::runtime_error when libtiff refuses a page (libtiff also prints why).
inline Bytes BuildTiff(const std::vector<TiffPage>& pages, bool motorola = false)
{
    // Has to outlive the TIFF handle, because closing still writes through the callbacks.
    Detail::TiffMemory memory;
    TIFF* tiff = TIFFClientOpen("fixture.tif", motorola ? "wb" : "wl", &memory, Detail::TiffMemoryRead,
                                Detail::TiffMemoryWrite, Detail::TiffMemorySeek, Detail::TiffMemoryClose,
                                Detail::TiffMemorySize, Detail::TiffMemoryMap, Detail::TiffMemoryUnmap);
    if (tiff == nullptr)
        throw std::runtime_error("BuildTiff: libtiff did not open the output");
    try {
        for (std::size_t i = 0; i < pages.size(); ++i)
            Detail::WriteTiffPage(tiff, pages[i], static_cast<int>(i), static_cast<int>(pages.size()));
    } catch (...) {
        TIFFClose(tiff);
        throw;
    }
    // Closing flushes what libtiff still holds, so the data is complete only after it.
    TIFFClose(tiff);
    return memory.data;
}

inline Bytes BuildTiff(const TiffPage& page, bool motorola = false)
{
    return BuildTiff(std::vector<TiffPage>{page}, motorola);
}

// A grey TIFF in PackBits strips of `rowsPerStrip` rows whose directory comes
// before its pixels, as many writers lay it out: cut short, it loses rows, not
// its directory, and its strips can still hold every row it declares.
// Uncompressed (`packBits` false), its strips cut short hold fewer rows.
inline Bytes BuildDirectoryFirstTiff(uint32_t width, uint32_t height, uint32_t rowsPerStrip, bool packBits = true)
{
    constexpr uint32_t kPackBits = 32773;
    // A PackBits literal run is a byte holding n - 1 and then n bytes as they are. No repeat runs
    // are written, so a row of 300 pixels becomes runs of 128, 128 and 44.
    constexpr uint32_t kMostLiterals = 128;
    std::vector<Bytes> strips;
    for (uint32_t y = 0; y < height; ++y) {
        // The last strip is shorter when the height is no multiple of `rowsPerStrip`, which must
        // not be 0.
        if (y % rowsPerStrip == 0)
            strips.emplace_back();
        for (uint32_t x = 0; x < width; x += kMostLiterals) {
            const uint32_t run = std::min(kMostLiterals, width - x);
            if (packBits)
                strips.back().push_back(static_cast<uint8_t>(run - 1));
            for (uint32_t i = 0; i < run; ++i)
                strips.back().push_back(static_cast<uint8_t>((x + i) * 4 + y));
        }
    }
    const auto count = static_cast<uint32_t>(strips.size());
    // Has to equal the length of the entry list below, because every offset in the file is
    // computed from it.
    constexpr uint32_t kEntries = 9;
    // The offsets and counts follow the directory, unless one strip's fit in it.
    uint32_t at = 8 + 2 + 12 * kEntries + 4 + (count > 1 ? 2 * 4 * count : 0);
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    // The pixels start after the header, the directory and both arrays: with two strips at 8 + 2 +
    // 108 + 4 + 16 = 138.
    for (const Bytes& strip : strips) {
        offsets.push_back(at);
        counts.push_back(static_cast<uint32_t>(strip.size()));
        at += counts.back();
    }
    // Ascending by tag, as TIFF requires of a directory.
    const std::vector<std::pair<uint16_t, std::vector<uint32_t>>> entries = {
        {256, {width}}, {257, {height}},       {258, {8}},     {259, {packBits ? kPackBits : 1u}}, {262, {1}},
        {273, offsets}, {277, {1}},            {278, {rowsPerStrip}}, {279, counts}};
    Bytes bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put16 = [&bytes](uint32_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    };
    const auto put32 = [&put16](uint32_t value) {
        put16(value & 0xFFFFu);
        put16(value >> 16);
    };
    put16(kEntries);
    // Runs in step with the loop that writes the arrays after the directory; both visit the
    // entries in the same order, or the offsets would point at the wrong array.
    uint32_t arrayAt = 8 + 2 + 12 * kEntries + 4;
    for (const auto& [tag, values] : entries) {
        put16(tag);
        put16(4);  // LONG
        put32(static_cast<uint32_t>(values.size()));
        // One LONG fills the four-byte value field itself; more than one are stored elsewhere and
        // the field holds their offset.
        put32(values.size() == 1 ? values[0] : arrayAt);
        if (values.size() > 1)
            arrayAt += 4 * static_cast<uint32_t>(values.size());
    }
    put32(0);  // no next directory
    for (const auto& [tag, values] : entries)
        if (values.size() > 1)
            for (const uint32_t value : values)
                put32(value);
    for (const Bytes& strip : strips)
        bytes.insert(bytes.end(), strip.begin(), strip.end());
    return bytes;
}

} // namespace QV::Test

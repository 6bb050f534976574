/*
 * Tells the three kinds of metafile apart, walks their records to check them, and builds corrected
 * copies that the drawing libraries can read. The two Prepare functions do the checking and return
 * an empty vector for a refusal; GetMetaFileKind runs them just for that answer, and the player
 * runs them again to get the copy it draws. FindMetaFileWindow then searches a prepared plain
 * metafile for its window. The small readers at the top do not test bounds, so a size check has to
 * come before each use of them. Nothing is shared between calls.
 */
#include "formats/metafile/metafile_records.h"
#include "platform/byte_order.h"

#include <algorithm>

namespace QV {

namespace {

// Enhanced metafile header record: offsets of its fields.
constexpr std::size_t kEmfFrame = 24;
constexpr std::size_t kEmfSignature = 40;
constexpr std::size_t kEmfBytes = 48;
constexpr std::size_t kEmfRecords = 52;
constexpr std::size_t kEmfDescriptionLength = 60;  // in 16-bit characters
constexpr std::size_t kEmfDescriptionOffset = 64;
constexpr std::size_t kEmfDevicePixels = 72;
constexpr std::size_t kEmfDeviceMillimetres = 80;
constexpr std::size_t kEmfPixelFormatSize = 88;
constexpr std::size_t kEmfPixelFormatOffset = 92;
// The smallest header ends right after the device's millimetres (80 + 8 = 88), so each field that
// ReadEnhancedMetaFileHeader takes lies inside it.
constexpr std::size_t kEmfSmallestHeader = 88;    // without the pixel format and micrometres
constexpr std::size_t kEmfFullHeader = 108;        // with both
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr std::size_t kEmfEofSize = 20;

// The header test's thresholds.
constexpr std::size_t kEnhancedMoreThan = 108;
constexpr std::size_t kPlaceableMoreThan = 40;
// One byte more than the 18-byte header, so a bare header is not taken for a plain metafile.
constexpr std::size_t kWindowsAtLeast = 19;

// Plain metafile header and records.
constexpr std::size_t kWmfHeaderSize = 18;
constexpr uint16_t kWmfHeaderWords = 9;
constexpr std::size_t kWmfFileSizeWords = 6;  // offset of the file size in words
constexpr std::size_t kWmfMaxRecordWords = 12;
// Counted in 16-bit words: a 32-bit size and a 16-bit function make 6 bytes.
constexpr uint32_t kWmfSmallestRecordWords = 3;  // size and function
constexpr uint16_t kMetaEof = 0x0000;
constexpr uint16_t kMetaSetWindowOrg = 0x020B;
constexpr uint16_t kMetaSetWindowExt = 0x020C;

// Records of plain metafiles that carry a device-independent bitmap: where the
// bitmap begins in the record, where the record says how its colour table is
// given (0: always RGB), and the size of the same record without a bitmap.
struct BitmapRecord {
    uint16_t function;
    std::size_t bitmap;
    std::size_t usage;
    uint32_t wordsWithoutBitmap;
};
// The bitmap and usage offsets are in bytes from the start of the record, the last column is in
// 16-bit words: DIBBITBLT has its bitmap at byte 22, and without one the whole record is 12 words,
// or 24 bytes. A 0 in the last column means that no form without a bitmap is accepted.
constexpr BitmapRecord kBitmapRecords[] = {
    {0x0142, 10, 8, 0},   // DIBCREATEPATTERNBRUSH
    {0x0940, 22, 0, 12},  // DIBBITBLT
    {0x0B41, 26, 0, 14},  // DIBSTRETCHBLT
    {0x0F43, 28, 10, 0},  // STRETCHDIB
    {0x0D33, 24, 6, 0},   // SETDIBTODEV
};
constexpr uint16_t kPaletteIndices = 1;  // DIB_PAL_COLORS: 16-bit entries

// libwmf reads a bitmap wherever its record points and makes room for what the
// bitmap's header states, whatever the record holds: a 60-byte file could
// claim gigabytes. It keeps 4 bytes a pixel.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

uint16_t Get16(std::span<const uint8_t> bytes, std::size_t at) { return QV::LoadLE16(&bytes[at]); }

uint32_t Get32(std::span<const uint8_t> bytes, std::size_t at) { return QV::LoadLE32(&bytes[at]); }

int32_t GetLong(std::span<const uint8_t> bytes, std::size_t at) { return static_cast<int32_t>(Get32(bytes, at)); }

// Overwrites four bytes that must already exist, lowest byte first; Append32 is the one that grows
// the vector.
void Set32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Append32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

RECT GetRect(std::span<const uint8_t> bytes, std::size_t at)
{
    return RECT{GetLong(bytes, at), GetLong(bytes, at + 4), GetLong(bytes, at + 8), GetLong(bytes, at + 12)};
}

// True when the block of `size` bytes at `offset` lies within `limit`.
bool Inside(uint64_t offset, uint64_t size, uint64_t limit) { return offset <= limit && size <= limit - offset; }

// True when the bitmap's header lies in the bytes, its size is sane and, for
// the uncompressed forms, its colour table and rows lie there too.
bool BitmapFits(std::span<const uint8_t> bitmap, bool paletteIndices)
{
    if (bitmap.size() < 4)
        return false;
    const uint32_t headerSize = Get32(bitmap, 0);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t colours = 0;
    // This short header has unsigned 16-bit sizes and neither a compression nor a colour count, so
    // those two keep their defaults: uncompressed, with a full table.
    if (headerSize == 12) {  // BITMAPCOREHEADER
        if (bitmap.size() < headerSize)
            return false;
        width = Get16(bitmap, 4);
        height = Get16(bitmap, 6);
        bits = Get16(bitmap, 10);
    } else {
        // At least 40 bytes puts the last field read below, the colour count at 32 to 35, inside
        // the header.
        if (headerSize < 40 || headerSize > bitmap.size())
            return false;
        width = GetLong(bitmap, 4);
        height = GetLong(bitmap, 8);
        bits = Get16(bitmap, 14);
        compression = Get32(bitmap, 16);
        colours = Get32(bitmap, 32);
    }
    // A negative height marks rows stored from the top down. Being 64 bits wide, the value can be
    // negated even at the lowest 32-bit number.
    height = height < 0 ? -height : height;
    // Both factors are at most 2^31 here, so the product cannot overflow 64 bits before it is
    // compared.
    if (width <= 0 || height == 0 || width * height > kMaxBitmapPixels)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // A count of 0 stands for the full table: 256 entries at 8 bits. Above 8 bits no table is
    // counted.
    const int64_t entries = bits <= 8 ? (colours != 0 ? colours : int64_t{1} << bits) : 0;
    // Those 256 entries take 512 bytes as 16-bit palette indices or 1024 as RGB; bit fields add
    // three 32-bit masks.
    const int64_t table = entries * (paletteIndices ? 2 : 4) + (compression == kBiBitfields ? 12 : 0);
    const int64_t room = static_cast<int64_t>(bitmap.size()) - headerSize;
    if (table > room)
        return false;
    // The length of run-length coded rows is not known without decoding them, so for these forms
    // the check ends with the header and the table.
    if (compression == kBiRle8 || compression == kBiRle4)
        return true;
    if (compression != kBiRgb && compression != kBiBitfields)
        return false;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 units, so
    // 32 bytes.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    return stride * height <= room - table;
}

// True unless the record is one with a bitmap that does not fit in it.
bool RecordBitmapFits(std::span<const uint8_t> record, uint16_t function)
{
    for (const BitmapRecord& kind : kBitmapRecords) {
        if (kind.function != function)
            continue;
        // The exact size is what identifies the form without a bitmap; at another size the bytes
        // at the bitmap offset are checked as a bitmap.
        if (kind.wordsWithoutBitmap != 0 && record.size() == std::size_t{kind.wordsWithoutBitmap} * 2)
            return true;
        if (record.size() < kind.bitmap || (kind.usage != 0 && record.size() < kind.usage + 2))
            return false;
        const bool paletteIndices = kind.usage != 0 && Get16(record, kind.usage) == kPaletteIndices;
        return BitmapFits(record.subspan(kind.bitmap), paletteIndices);
    }
    return true;
}

} // namespace

// Judges by length and signature alone, and each length test also guards the read beside it. The
// plain kind is what remains for 19 bytes or more, whatever they hold, so that answer means little
// until GetMetaFileKind has checked the records.
MetaFileKind TestMetaFileKind(std::span<const uint8_t> bytes)
{
    if (bytes.size() > kEnhancedMoreThan && Get32(bytes, kEmfSignature) == kEnhancedMetaFileSignature)
        return MetaFileKind::Enhanced;
    if (bytes.size() > kPlaceableMoreThan && Get32(bytes, 0) == kPlaceableMetaFileKey)
        return MetaFileKind::Placeable;
    if (bytes.size() >= kWindowsAtLeast)
        return MetaFileKind::Windows;
    return MetaFileKind::None;
}

// Confirms the guess of TestMetaFileKind by preparing the bytes and dropping the copy. A kind that
// fails its check becomes None; it is not tried again as another kind. The cost is a walk over the
// records and a copy of them.
MetaFileKind GetMetaFileKind(std::span<const uint8_t> bytes)
{
    const MetaFileKind kind = TestMetaFileKind(bytes);
    switch (kind) {
    case MetaFileKind::Enhanced:
        return PrepareEnhancedMetaFile(bytes).empty() ? MetaFileKind::None : kind;
    case MetaFileKind::Placeable: {
        const std::optional<PlaceableMetaFileHeader> header = ReadPlaceableHeader(bytes);
        // A zero UnitsPerInch is refused because the loader divides by it. The order matters too:
        // a header that was read proves that the bytes reach past it, so the subspan is valid.
        if (!header || header->UnitsPerInch == 0 || PrepareWindowsMetaFile(bytes.subspan(kPlaceableHeaderSize)).empty())
            return MetaFileKind::None;
        return kind;
    }
    case MetaFileKind::Windows:
        return PrepareWindowsMetaFile(bytes).empty() ? MetaFileKind::None : kind;
    case MetaFileKind::None:
        break;
    }
    return MetaFileKind::None;
}

// Reads fields without looking at the records, so it serves both the file's own bytes and a
// prepared copy.
std::optional<EnhancedMetaFileHeader> ReadEnhancedMetaFileHeader(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kEmfSmallestHeader || Get32(bytes, kEmfSignature) != kEnhancedMetaFileSignature)
        return std::nullopt;
    return EnhancedMetaFileHeader{
        GetRect(bytes, kEnhancedMetaFileBounds),
        GetRect(bytes, kEmfFrame),
        SIZE{GetLong(bytes, kEmfDevicePixels), GetLong(bytes, kEmfDevicePixels + 4)},
        SIZE{GetLong(bytes, kEmfDeviceMillimetres), GetLong(bytes, kEmfDeviceMillimetres + 4)},
    };
}

std::optional<PlaceableMetaFileHeader> ReadPlaceableHeader(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kPlaceableHeaderSize || Get32(bytes, 0) != kPlaceableMetaFileKey)
        return std::nullopt;
    PlaceableMetaFileHeader header;
    // The corners are signed, since a box may start left of or above the origin; the units per
    // inch stay unsigned.
    header.Left = static_cast<int16_t>(Get16(bytes, 6));
    header.Top = static_cast<int16_t>(Get16(bytes, 8));
    header.Right = static_cast<int16_t>(Get16(bytes, 10));
    header.Bottom = static_cast<int16_t>(Get16(bytes, 12));
    header.UnitsPerInch = Get16(bytes, 14);
    return header;
}

// Returns a copy with a full-size header, whole records and a closing end record, or an empty
// vector when a record is broken. Sizes and counts in the header are rewritten to match the copy.
std::vector<uint8_t> PrepareEnhancedMetaFile(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kEmfSmallestHeader || Get32(bytes, 0) != kEmrHeader ||
        Get32(bytes, kEmfSignature) != kEnhancedMetaFileSignature)
        return {};
    const uint32_t headerSize = Get32(bytes, 4);
    const uint32_t stated = Get32(bytes, kEmfBytes);
    // With these limits the walk starts on a 4-byte boundary at or before the stated end, and that
    // end lies inside the bytes.
    if (headerSize < kEmfSmallestHeader || headerSize % 4 != 0 || stated < headerSize || stated > bytes.size())
        return {};

    // The records after the header, each whole and inside the stated size.
    std::size_t at = headerSize;
    // The header is itself a record and is counted as one.
    uint32_t records = 1;
    bool ended = false;
    while (at < stated) {
        if (stated - at < 8)
            return {};
        const uint32_t type = Get32(bytes, at);
        const uint32_t size = Get32(bytes, at + 4);
        // A size below 8 could not hold the type and size, and a 0 would keep the loop in place.
        // Comparing with what is left, instead of adding to the position, cannot overflow.
        if (size < 8 || size % 4 != 0 || size > stated - at)
            return {};
        if (type == kEmrEof && size < kEmfEofSize)
            return {};
        at += size;
        ++records;
        // What follows the end record is left out of the copy.
        if (type == kEmrEof) {
            ended = true;
            break;
        }
    }

    // The header record with every field (a shorter one is filled with
    // zeros), then the records. The description and the pixel format stay
    // only where they lie inside the header: libemf2svg reads an offset
    // without a length up to a 0 character, wherever that is.
    std::vector<uint8_t> prepared(bytes.begin(), bytes.begin() + headerSize);
    // An 88-byte header grows to 108 bytes; one that is already longer keeps its length.
    prepared.resize(std::max<std::size_t>(headerSize, kEmfFullHeader), 0);
    Set32(prepared, 4, static_cast<uint32_t>(prepared.size()));
    const uint32_t descriptionLength = Get32(bytes, kEmfDescriptionLength);
    // The limit is the header's size in the file, not the enlarged one, so the zeros filled in do
    // not count as room for a description.
    if (descriptionLength == 0 ||
        !Inside(Get32(bytes, kEmfDescriptionOffset), uint64_t{descriptionLength} * 2, headerSize)) {
        Set32(prepared, kEmfDescriptionLength, 0);
        Set32(prepared, kEmfDescriptionOffset, 0);
    }
    // Read from the copy, because in an 88-byte header these offsets would fall into the next
    // record of the file; the copy has zeros there.
    const uint32_t pixelFormatSize = Get32(prepared, kEmfPixelFormatSize);
    if (pixelFormatSize == 0 || !Inside(Get32(prepared, kEmfPixelFormatOffset), pixelFormatSize, headerSize)) {
        Set32(prepared, kEmfPixelFormatSize, 0);
        Set32(prepared, kEmfPixelFormatOffset, 0);
    }
    prepared.insert(prepared.end(), bytes.begin() + headerSize, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    // A list that stops at the stated size without an end record gets one of 20 bytes, which
    // repeats its size in the last field.
    if (!ended) {
        Append32(prepared, kEmrEof);
        Append32(prepared, kEmfEofSize);
        Append32(prepared, 0);  // no palette
        Append32(prepared, 16);
        Append32(prepared, kEmfEofSize);
        ++records;
    }
    // Set last, when the end record that may have been added is part of both the size and the
    // count.
    Set32(prepared, kEmfBytes, static_cast<uint32_t>(prepared.size()));
    Set32(prepared, kEmfRecords, records);
    return prepared;
}

// Does for plain metafiles what PrepareEnhancedMetaFile does for enhanced ones, and also checks
// the bitmaps inside records. A placeable header must be cut off beforehand.
std::vector<uint8_t> PrepareWindowsMetaFile(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kWmfHeaderSize)
        return {};
    const uint16_t type = Get16(bytes, 0);
    if ((type != 1 && type != 2) || Get16(bytes, 2) != kWmfHeaderWords)
        return {};

    std::size_t at = kWmfHeaderSize;
    // Starts at 3 words, the size of the end record, so the maximum also holds for one added
    // below.
    uint32_t largest = kWmfSmallestRecordWords;
    bool ended = false;
    while (at < bytes.size()) {
        if (bytes.size() - at < 2 * kWmfSmallestRecordWords)
            return {};
        const uint32_t words = Get32(bytes, at);
        const uint16_t function = Get16(bytes, at + 4);
        // Halving the remaining bytes avoids doubling a 32-bit count that could overflow. A count
        // below 3 would not get past the record's own size and function.
        if (words < kWmfSmallestRecordWords || words > (bytes.size() - at) / 2)
            return {};
        if (!RecordBitmapFits(bytes.subspan(at, std::size_t{words} * 2), function))
            return {};
        at += std::size_t{words} * 2;
        largest = std::max(largest, words);
        if (function == kMetaEof) {
            ended = true;
            break;
        }
    }

    std::vector<uint8_t> prepared(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    // The added record is 3 words: the 32-bit size, then two zero bytes that form the end
    // function.
    if (!ended) {
        Append32(prepared, kWmfSmallestRecordWords);
        prepared.push_back(0);
        prepared.push_back(0);
    }
    // The division leaves no remainder: the 18-byte header and all records are whole numbers of
    // words.
    Set32(prepared, kWmfFileSizeWords, static_cast<uint32_t>(prepared.size() / 2));
    Set32(prepared, kWmfMaxRecordWords, largest);
    return prepared;
}

// Keeps the first origin and the first extent it meets and ignores later ones. What is not found
// stays unset, and WindowsMetaFileToSvg then uses the extent its caller gave.
MetaFileWindow FindMetaFileWindow(std::span<const uint8_t> prepared)
{
    MetaFileWindow window;
    std::size_t at = kWmfHeaderSize;
    while (at + 2 * kWmfSmallestRecordWords <= prepared.size() && !(window.Origin && window.Extent)) {
        const std::size_t size = std::size_t{Get32(prepared, at)} * 2;
        const uint16_t function = Get16(prepared, at + 4);
        // A bad size ends the search with what was found so far, so the loop always moves forward
        // and stays inside the bytes.
        if (size < 2 * kWmfSmallestRecordWords || size > prepared.size() - at || function == kMetaEof)
            break;
        // The parameters are stored y first.
        if (size >= 10 && (function == kMetaSetWindowOrg || function == kMetaSetWindowExt)) {
            // Both values are signed: an extent of -100 is kept as such and means a mirrored axis.
            // The 10 bytes tested above are 6 for size and function and 2 for each value.
            const auto y = static_cast<int16_t>(Get16(prepared, at + 6));
            const auto x = static_cast<int16_t>(Get16(prepared, at + 8));
            if (function == kMetaSetWindowOrg && !window.Origin)
                window.Origin = POINT{x, y};
            else if (function == kMetaSetWindowExt && !window.Extent)
                window.Extent = SIZE{x, y};
        }
        at += size;
    }
    return window;
}

} // namespace QV

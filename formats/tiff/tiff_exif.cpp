/*
 * Rebuilds EXIF directories so that they stand at a new position, in both directions between a
 * TIFF file and an EXIF block. An offset in such a structure counts from its start, so a directory
 * can't simply be moved: CopyDirectory gathers entries, outside values and sub-directories into
 * one buffer and rewrites each offset for the new place. ExifBlockFromTiff builds a small TIFF
 * structure around such copies; for the other direction, FindExifDirectory locates the directories
 * in a block and its result copies them out. Bytes keep their source's order throughout, so
 * nothing is swapped. Unreadable input gives an empty result, not an exception.
 */
#include "formats/tiff/tiff_exif.h"
#include "platform/byte_order.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace QV {
namespace {

constexpr uint16_t kTiffExifTagExifDirectory = 34665;
constexpr uint16_t kTiffExifTagGpsDirectory = 34853;
constexpr uint16_t kTiffExifTagInteroperabilityDirectory = 40965;
// Tag (2 bytes), type (2), value count (4), then the value itself or its offset (4).
constexpr std::size_t kTiffExifEntryBytes = 12;
constexpr std::size_t kTiffExifHeaderBytes = 6;  // "Exif", 0, 0
constexpr uint8_t kExifHeader[kTiffExifHeaderBytes] = {'E', 'x', 'i', 'f', 0, 0};
// Bytes per value of the types 1 to 12 (index 0 unused).
constexpr uint64_t kTiffExifTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// Real EXIF directories hold a few dozen entries and a maker note of some
// kilobytes; far larger claims are broken files.
constexpr unsigned kMostEntries = 1000;
constexpr uint64_t kMostValueBytes = uint64_t{16} << 20;

bool NamesDirectory(uint16_t tag)
{
    return tag == kTiffExifTagExifDirectory || tag == kTiffExifTagGpsDirectory || tag == kTiffExifTagInteroperabilityDirectory;
}

// Calls visit(entry offset, tag) for each entry of IFD0 of a TIFF structure
// that lies inside it, until visit answers true; true when it did.
template <typename Visit>
bool FindInIfd0(const uint8_t* tiff, std::size_t size, bool big, Visit&& visit)
{
    // The 8 bytes are the TIFF header: order mark, the number 42 and the offset of IFD0.
    if (size < 8)
        return false;
    // Held in 64 bits so that the sums below can't wrap for an offset near 4 GiB.
    const uint64_t ifd0 = Load32(tiff + 4, big);
    if (ifd0 + 2 > size)
        return false;
    const unsigned count = Load16(tiff + ifd0, big);
    for (unsigned i = 0; i < count; ++i) {
        const uint64_t entry = ifd0 + 2 + kTiffExifEntryBytes * i;
        // Entries before the cut have been visited by now, so a visitor that collects keeps what
        // it found although the answer is false.
        if (entry + kTiffExifEntryBytes > size)
            return false;
        if (visit(entry, Load16(tiff + entry, big)))
            return true;
    }
    return false;
}

// The TIFF structure of an EXIF block and its byte order; nothing for a
// block that is none.
std::optional<ExifDirectoryOfBlock> StructureOf(const uint8_t* block, std::size_t size)
{
    if (block == nullptr || size < kTiffExifHeaderBytes + 8 || std::memcmp(block, kExifHeader, kTiffExifHeaderBytes) != 0)
        return std::nullopt;
    ExifDirectoryOfBlock result;
    // Points into the caller's block without copying it, so the block must outlive the result.
    result.tiff = block + kTiffExifHeaderBytes;
    result.size = size - kTiffExifHeaderBytes;
    if ((result.tiff[0] != 'M' && result.tiff[0] != 'I') || result.tiff[1] != result.tiff[0])
        return std::nullopt;
    result.bigEndian = result.tiff[0] == 'M';
    return result;
}

} // namespace

namespace {

// A directory is copied with the sub-directories its entries name, a level
// deep (an EXIF directory's interoperability directory); deeper ones, which
// no writer makes, are left out, so a loop of directories ends.
constexpr int kMostDirectoryDepth = 1;
// A directory's offset may be typed LONG or IFD; both are one 4-byte value, so they are read
// alike.
constexpr uint16_t kTiffExifTypeLong = 4;
constexpr uint16_t kTypeIfd = 13;

// `offset` is where the directory stands in the source, `at` where the copy will stand in the
// target. The first pass chooses the entries, which fixes the size of the head; the second appends
// their outside values; the last appends the sub-directories, whose positions are known only then.
std::optional<std::vector<uint8_t>> CopyDirectory(const TiffBytesAt& read, uint64_t offset, bool bigEndian,
                                                  uint32_t at, int depth)
{
    uint8_t countBytes[2];
    if (!read(offset, countBytes, 2))
        return std::nullopt;
    const unsigned count = Load16(countBytes, bigEndian);
    // Checked before the entries are allocated, which keeps that buffer to 12,000 bytes.
    if (count > kMostEntries)
        return std::nullopt;
    std::vector<uint8_t> entries(kTiffExifEntryBytes * count);
    if (count > 0 && !read(offset + 2, entries.data(), entries.size()))
        return std::nullopt;

    const auto namesSubDirectory = [&](const uint8_t* entry) {
        const uint16_t type = Load16(entry + 2, bigEndian);
        return NamesDirectory(Load16(entry, bigEndian)) && (type == kTiffExifTypeLong || type == kTypeIfd) &&
               Load32(entry + 4, bigEndian) == 1;
    };
    std::vector<const uint8_t*> kept;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* entry = &entries[kTiffExifEntryBytes * i];
        const uint16_t type = Load16(entry + 2, bigEndian);
        // The copy made here only tests whether the sub-directory can be read, hence the position
        // 0; the one that is kept is made below. At depth 1 the depth test fails, so every entry
        // naming a directory is dropped there.
        if (NamesDirectory(Load16(entry, bigEndian))) {
            // One that cannot be read is left out; the rest is kept.
            if (depth < kMostDirectoryDepth && namesSubDirectory(entry) &&
                CopyDirectory(read, Load32(entry + 8, bigEndian), bigEndian, 0, depth + 1))
                kept.push_back(entry);
            continue;
        }
        // Also keeps the type a valid index of the size table in the second pass.
        if (type == 0 || type >= std::size(kTiffExifTypeSize))
            continue;
        kept.push_back(entry);
    }
    // Entry count, entries and the next-directory offset, which stays 0 from the vector's
    // initialisation. Three kept entries give 2 + 36 + 4 = 42 bytes; the size is always even.
    const std::size_t head = 2 + kTiffExifEntryBytes * kept.size() + 4;
    std::vector<uint8_t> copy(head);
    Store16(copy.data(), static_cast<uint16_t>(kept.size()), bigEndian);
    uint64_t valueBytes = 0;
    std::vector<std::size_t> subDirectories;  // the entries naming one, copied after the values
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::size_t entryAt = 2 + kTiffExifEntryBytes * i;
        std::memcpy(&copy[entryAt], kept[i], kTiffExifEntryBytes);
        if (NamesDirectory(Load16(kept[i], bigEndian))) {
            subDirectories.push_back(i);
            continue;
        }
        // Computed in 64 bits: a count of 0xFFFFFFFF times 8 bytes would overflow 32.
        const uint64_t size = uint64_t{Load32(kept[i] + 4, bigEndian)} * kTiffExifTypeSize[Load16(kept[i] + 2, bigEndian)];
        // Values of up to 4 bytes stand in the entry itself and came along with the memcpy.
        if (size <= 4)
            continue;
        valueBytes += size;
        // Tested before the buffer grows, so a false count can't cause a huge allocation.
        if (valueBytes > kMostValueBytes || uint64_t{at} + copy.size() + size > UINT32_MAX)
            return std::nullopt;
        const std::size_t valueAt = copy.size();
        // An odd size gets a zero byte behind it, 5 bytes taking 6, so that the next value starts
        // at an even offset of the copy.
        copy.resize(valueAt + static_cast<std::size_t>(size) + size % 2);
        // The source offset comes from the original entry; the copied one gets the new offset
        // below. One value that can't be read fails the whole directory.
        if (!read(Load32(kept[i] + 8, bigEndian), copy.data() + valueAt, static_cast<std::size_t>(size)))
            return std::nullopt;
        Store32(&copy[entryAt + 8], at + static_cast<uint32_t>(valueAt), bigEndian);
    }
    for (const std::size_t i : subDirectories) {
        const std::size_t entryAt = 2 + kTiffExifEntryBytes * i;
        const uint64_t subAt = uint64_t{at} + copy.size();
        const std::optional<std::vector<uint8_t>> sub =
            subAt <= UINT32_MAX
                ? CopyDirectory(read, Load32(kept[i] + 8, bigEndian), bigEndian, static_cast<uint32_t>(subAt), depth + 1)
                : std::nullopt;
        // The nested call counted its own values from zero, so its full size is added to this
        // directory's total here.
        if (!sub || sub->size() + valueBytes > kMostValueBytes || subAt + sub->size() > UINT32_MAX)
            return std::nullopt;
        valueBytes += sub->size();
        Store32(&copy[entryAt + 8], static_cast<uint32_t>(subAt), bigEndian);
        copy.insert(copy.end(), sub->begin(), sub->end());
    }
    return copy;
}

} // namespace

std::optional<std::vector<uint8_t>> CopyTiffDirectory(const TiffBytesAt& read, uint64_t offset, bool bigEndian,
                                                      uint32_t at)
{
    return CopyDirectory(read, offset, bigEndian, at, 0);
}

const uint16_t kSharedTiffTextTags[7] = {270, 271, 272, 305, 306, 315, 33432};

std::optional<std::vector<uint8_t>> ExifBlockFromTiff(const TiffBytesAt& read, uint64_t offset, uint64_t gpsOffset,
                                                      bool bigEndian, std::vector<TiffText> texts, uint16_t orientation)
{
    // Header, IFD0 with the texts' entries, the orientation and the entries
    // naming the EXIF and GPS directories (in tag order), the texts, then
    // those directories.
    constexpr uint16_t kTagOrientation = 274;
    // TIFF wants entries in ascending tag order; the loop below also relies on it to slot the
    // orientation in.
    std::sort(texts.begin(), texts.end(), [](const TiffText& a, const TiffText& b) { return a.tag < b.tag; });
    constexpr uint32_t kIfd0 = 8;
    const bool gps = gpsOffset != 0;
    // Besides the texts: the orientation, the EXIF entry and, if asked for, the GPS entry.
    const auto entries = static_cast<uint32_t>(texts.size() + (gps ? 3 : 2));
    // Two texts with GPS make 5 entries, so the texts start at 8 + 2 + 60 + 4 = 74.
    const uint32_t textAt = kIfd0 + 2 + kTiffExifEntryBytes * entries + 4;
    std::vector<uint8_t> tiff(textAt);
    tiff[0] = tiff[1] = bigEndian ? 'M' : 'I';
    Store16(&tiff[2], 42, bigEndian);
    Store32(&tiff[4], kIfd0, bigEndian);
    Store16(&tiff[kIfd0], static_cast<uint16_t>(entries), bigEndian);
    // Stays valid because `tiff` is never resized; long texts are collected in `values` instead.
    uint8_t* entry = &tiff[kIfd0 + 2];
    std::vector<uint8_t> values;
    bool oriented = false;
    const auto putOrientation = [&] {
        Store16(entry, kTagOrientation, bigEndian);
        Store16(entry + 2, 3, bigEndian);  // SHORT
        Store32(entry + 4, 1, bigEndian);
        // A SHORT fills the first two bytes of the value field in either byte order; the other two
        // stay 0.
        Store16(entry + 8, orientation, bigEndian);
        entry += kTiffExifEntryBytes;
        oriented = true;
    };
    for (const TiffText& text : texts) {
        if (!oriented && text.tag > kTagOrientation)
            putOrientation();
        // The count includes the closing NUL: "abc" counts 4 and fits in the entry, "abcd" counts
        // 5 and goes to `values`, padded to 6.
        const auto count = static_cast<uint32_t>(text.text.size() + 1);
        Store16(entry, text.tag, bigEndian);
        Store16(entry + 2, 2, bigEndian);  // ASCII
        Store32(entry + 4, count, bigEndian);
        if (count <= 4) {
            std::memcpy(entry + 8, text.text.c_str(), count);
        } else {
            Store32(entry + 8, textAt + static_cast<uint32_t>(values.size()), bigEndian);
            values.insert(values.end(), text.text.c_str(), text.text.c_str() + count);
            if (values.size() % 2 != 0)
                values.push_back(0);
        }
        entry += kTiffExifEntryBytes;
    }
    // No text had a tag above the orientation's, so it follows them all.
    if (!oriented)
        putOrientation();
    const auto putDirectory = [&](uint16_t tag, uint32_t at) {
        Store16(entry, tag, bigEndian);
        Store16(entry + 2, kTiffExifTypeLong, bigEndian);
        Store32(entry + 4, 1, bigEndian);
        Store32(entry + 8, at, bigEndian);
        entry += kTiffExifEntryBytes;
    };
    // Offsets count from the TIFF header, not from the block's start, so the 6 bytes of "Exif", 0,
    // 0 are left out.
    const uint32_t directoryAt = textAt + static_cast<uint32_t>(values.size());
    putDirectory(kTiffExifTagExifDirectory, directoryAt);
    const std::optional<std::vector<uint8_t>> directory = CopyTiffDirectory(read, offset, bigEndian, directoryAt);
    if (!directory)
        return std::nullopt;
    // A GPS directory that cannot be read costs only itself.
    std::optional<std::vector<uint8_t>> gpsDirectory;
    const uint64_t gpsAt = uint64_t{directoryAt} + directory->size();
    if (gps && gpsAt <= UINT32_MAX)
        gpsDirectory = CopyTiffDirectory(read, gpsOffset, bigEndian, static_cast<uint32_t>(gpsAt));
    if (gps) {
        if (gpsDirectory) {
            putDirectory(kTiffExifTagGpsDirectory, static_cast<uint32_t>(gpsAt));
        } else {
            // The GPS slot was reserved when the offsets were computed. Dropping it only lowers
            // the count and leaves 12 unused bytes before the texts, so the offsets already
            // written still hold.
            Store16(&tiff[kIfd0], static_cast<uint16_t>(entries - 1), bigEndian);
            std::memset(entry, 0, kTiffExifEntryBytes);  // the next-directory offset moves up: 0, as it was
        }
    }
    // The parts must be joined in the order their offsets assumed: head, texts, EXIF directory,
    // GPS directory.
    std::vector<uint8_t> block(kExifHeader, kExifHeader + kTiffExifHeaderBytes);
    block.insert(block.end(), tiff.begin(), tiff.end());
    block.insert(block.end(), values.begin(), values.end());
    block.insert(block.end(), directory->begin(), directory->end());
    if (gpsDirectory)
        block.insert(block.end(), gpsDirectory->begin(), gpsDirectory->end());
    return block;
}

std::vector<TiffText> ReadExifTexts(const uint8_t* block, std::size_t size)
{
    std::vector<TiffText> texts;
    const std::optional<ExifDirectoryOfBlock> structure = StructureOf(block, size);
    if (!structure)
        return texts;
    const uint8_t* tiff = structure->tiff;
    const std::size_t tiffSize = structure->size;
    const bool big = structure->bigEndian;
    // The visitor always answers false, so the walk goes on to the last entry; an unsuitable one
    // is just skipped.
    FindInIfd0(tiff, tiffSize, big, [&](uint64_t entry, uint16_t tag) {
        if (Load16(tiff + entry + 2, big) != 2 ||
            std::find(std::begin(kSharedTiffTextTags), std::end(kSharedTiffTextTags), tag) ==
                std::end(kSharedTiffTextTags))
            return false;
        const uint64_t length = Load32(tiff + entry + 4, big);
        const uint64_t at = length <= 4 ? entry + 8 : Load32(tiff + entry + 8, big);
        // With `at` checked first, the subtraction can't wrap.
        if (length == 0 || at > tiffSize || length > tiffSize - at)
            return false;
        const char* text = reinterpret_cast<const char*>(tiff + at);
        // Ends at the first NUL or at the declared length, so a text without a terminator is not
        // read past its end.
        texts.push_back({tag, std::string(text, strnlen(text, static_cast<std::size_t>(length)))});
        return false;
    });
    return texts;
}

std::optional<ExifDirectoryOfBlock> FindExifDirectory(const uint8_t* block, std::size_t size)
{
    std::optional<ExifDirectoryOfBlock> result = StructureOf(block, size);
    if (!result)
        return std::nullopt;
    bool found = false;
    // The offsets are taken as they stand; Copy checks the bounds when it reads there. If a tag
    // occurs twice, the last entry counts.
    FindInIfd0(result->tiff, result->size, result->bigEndian, [&](uint64_t entry, uint16_t tag) {
        if (tag == kTiffExifTagExifDirectory) {
            result->offset = Load32(result->tiff + entry + 8, result->bigEndian);
            found = true;
        } else if (tag == kTiffExifTagGpsDirectory) {
            result->gpsOffset = Load32(result->tiff + entry + 8, result->bigEndian);
        }
        return false;
    });
    // A block whose IFD0 names only a GPS directory gives nothing.
    return found ? result : std::nullopt;
}

std::optional<std::vector<uint8_t>> ExifDirectoryOfBlock::Copy(uint64_t from, uint32_t at) const
{
    const TiffBytesAt read = [this](uint64_t offset, void* bytes, std::size_t count) {
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(bytes, tiff + offset, count);
        return true;
    };
    return CopyTiffDirectory(read, from, bigEndian, at);
}

std::optional<std::vector<uint8_t>> ExifDirectoryOfBlock::CopyTo(uint32_t at) const { return Copy(offset, at); }

std::optional<std::vector<uint8_t>> ExifDirectoryOfBlock::CopyGpsTo(uint32_t at) const
{
    if (gpsOffset == 0)
        return std::nullopt;
    return Copy(gpsOffset, at);
}

bool PatchTiffDirectoryEntry(uint8_t* file, std::size_t size, uint16_t tag, uint32_t value)
{
    if (size < 8)
        return false;
    const bool big = file[0] == 'M';
    // Only the 4 value bytes of the first matching entry change; its type and count stay.
    // FindInIfd0 has already checked that the whole entry lies inside the file.
    return FindInIfd0(file, size, big, [&](uint64_t entry, uint16_t found) {
        if (found != tag)
            return false;
        Store32(file + entry + 8, value, big);
        return true;
    });
}

} // namespace QV

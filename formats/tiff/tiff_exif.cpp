#include "formats/tiff/tiff_exif.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace QV {
namespace {

constexpr uint16_t kTagExifDirectory = 34665;
constexpr uint16_t kTagGpsDirectory = 34853;
constexpr uint16_t kTagInteroperabilityDirectory = 40965;
constexpr std::size_t kEntryBytes = 12;
constexpr std::size_t kExifHeaderBytes = 6;  // "Exif", 0, 0
constexpr uint8_t kExifHeader[kExifHeaderBytes] = {'E', 'x', 'i', 'f', 0, 0};
// Bytes per value of the types 1 to 12 (index 0 unused).
constexpr uint64_t kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// Real EXIF directories hold a few dozen entries and a maker note of some
// kilobytes; far larger claims are broken files.
constexpr unsigned kMostEntries = 1000;
constexpr uint64_t kMostValueBytes = uint64_t{16} << 20;

uint16_t Get16(const uint8_t* p, bool big)
{
    return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t Get32(const uint8_t* p, bool big)
{
    return big ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
               : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

void Put16(uint8_t* p, uint16_t value, bool big)
{
    p[big ? 0 : 1] = static_cast<uint8_t>(value >> 8);
    p[big ? 1 : 0] = static_cast<uint8_t>(value);
}

void Put32(uint8_t* p, uint32_t value, bool big)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (big ? 24 - 8 * i : 8 * i));
}

bool NamesDirectory(uint16_t tag)
{
    return tag == kTagExifDirectory || tag == kTagGpsDirectory || tag == kTagInteroperabilityDirectory;
}

// Calls visit(entry offset, tag) for each entry of IFD0 of a TIFF structure
// that lies inside it, until visit answers true; true when it did.
template <typename Visit>
bool FindInIfd0(const uint8_t* tiff, std::size_t size, bool big, Visit&& visit)
{
    if (size < 8)
        return false;
    const uint64_t ifd0 = Get32(tiff + 4, big);
    if (ifd0 + 2 > size)
        return false;
    const unsigned count = Get16(tiff + ifd0, big);
    for (unsigned i = 0; i < count; ++i) {
        const uint64_t entry = ifd0 + 2 + kEntryBytes * i;
        if (entry + kEntryBytes > size)
            return false;
        if (visit(entry, Get16(tiff + entry, big)))
            return true;
    }
    return false;
}

// The TIFF structure of an EXIF block and its byte order; nothing for a
// block that is none.
std::optional<ExifDirectoryOfBlock> StructureOf(const uint8_t* block, std::size_t size)
{
    if (block == nullptr || size < kExifHeaderBytes + 8 || std::memcmp(block, kExifHeader, kExifHeaderBytes) != 0)
        return std::nullopt;
    ExifDirectoryOfBlock result;
    result.tiff = block + kExifHeaderBytes;
    result.size = size - kExifHeaderBytes;
    if ((result.tiff[0] != 'M' && result.tiff[0] != 'I') || result.tiff[1] != result.tiff[0])
        return std::nullopt;
    result.bigEndian = result.tiff[0] == 'M';
    return result;
}

} // namespace

std::optional<std::vector<uint8_t>> CopyTiffDirectory(const TiffBytesAt& read, uint64_t offset, bool bigEndian,
                                                      uint32_t at)
{
    uint8_t countBytes[2];
    if (!read(offset, countBytes, 2))
        return std::nullopt;
    const unsigned count = Get16(countBytes, bigEndian);
    if (count > kMostEntries)
        return std::nullopt;
    std::vector<uint8_t> entries(kEntryBytes * count);
    if (count > 0 && !read(offset + 2, entries.data(), entries.size()))
        return std::nullopt;

    std::vector<const uint8_t*> kept;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* entry = &entries[kEntryBytes * i];
        const uint16_t type = Get16(entry + 2, bigEndian);
        if (type == 0 || type >= std::size(kTypeSize) || NamesDirectory(Get16(entry, bigEndian)))
            continue;
        kept.push_back(entry);
    }
    const std::size_t head = 2 + kEntryBytes * kept.size() + 4;
    std::vector<uint8_t> copy(head);
    Put16(copy.data(), static_cast<uint16_t>(kept.size()), bigEndian);
    uint64_t valueBytes = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::size_t entryAt = 2 + kEntryBytes * i;
        std::memcpy(&copy[entryAt], kept[i], kEntryBytes);
        const uint64_t size = uint64_t{Get32(kept[i] + 4, bigEndian)} * kTypeSize[Get16(kept[i] + 2, bigEndian)];
        if (size <= 4)
            continue;
        valueBytes += size;
        if (valueBytes > kMostValueBytes || uint64_t{at} + copy.size() + size > UINT32_MAX)
            return std::nullopt;
        const std::size_t valueAt = copy.size();
        copy.resize(valueAt + static_cast<std::size_t>(size) + size % 2);
        if (!read(Get32(kept[i] + 8, bigEndian), copy.data() + valueAt, static_cast<std::size_t>(size)))
            return std::nullopt;
        Put32(&copy[entryAt + 8], at + static_cast<uint32_t>(valueAt), bigEndian);
    }
    return copy;
}

const uint16_t kSharedTiffTextTags[7] = {270, 271, 272, 305, 306, 315, 33432};

std::optional<std::vector<uint8_t>> ExifBlockFromTiff(const TiffBytesAt& read, uint64_t offset, bool bigEndian,
                                                      std::vector<TiffText> texts, uint16_t orientation)
{
    // Header, IFD0 with the texts' entries, the orientation and the entry
    // naming the EXIF directory (in tag order), the texts, then that directory.
    constexpr uint16_t kTagOrientation = 274;
    std::sort(texts.begin(), texts.end(), [](const TiffText& a, const TiffText& b) { return a.tag < b.tag; });
    constexpr uint32_t kIfd0 = 8;
    const auto entries = static_cast<uint32_t>(texts.size() + 2);
    const uint32_t textAt = kIfd0 + 2 + kEntryBytes * entries + 4;
    std::vector<uint8_t> tiff(textAt);
    tiff[0] = tiff[1] = bigEndian ? 'M' : 'I';
    Put16(&tiff[2], 42, bigEndian);
    Put32(&tiff[4], kIfd0, bigEndian);
    Put16(&tiff[kIfd0], static_cast<uint16_t>(entries), bigEndian);
    uint8_t* entry = &tiff[kIfd0 + 2];
    std::vector<uint8_t> values;
    bool oriented = false;
    const auto putOrientation = [&] {
        Put16(entry, kTagOrientation, bigEndian);
        Put16(entry + 2, 3, bigEndian);  // SHORT
        Put32(entry + 4, 1, bigEndian);
        Put16(entry + 8, orientation, bigEndian);
        entry += kEntryBytes;
        oriented = true;
    };
    for (const TiffText& text : texts) {
        if (!oriented && text.tag > kTagOrientation)
            putOrientation();
        const auto count = static_cast<uint32_t>(text.text.size() + 1);
        Put16(entry, text.tag, bigEndian);
        Put16(entry + 2, 2, bigEndian);  // ASCII
        Put32(entry + 4, count, bigEndian);
        if (count <= 4) {
            std::memcpy(entry + 8, text.text.c_str(), count);
        } else {
            Put32(entry + 8, textAt + static_cast<uint32_t>(values.size()), bigEndian);
            values.insert(values.end(), text.text.c_str(), text.text.c_str() + count);
            if (values.size() % 2 != 0)
                values.push_back(0);
        }
        entry += kEntryBytes;
    }
    if (!oriented)
        putOrientation();
    const uint32_t directoryAt = textAt + static_cast<uint32_t>(values.size());
    Put16(entry, kTagExifDirectory, bigEndian);
    Put16(entry + 2, 4, bigEndian);  // LONG
    Put32(entry + 4, 1, bigEndian);
    Put32(entry + 8, directoryAt, bigEndian);

    const std::optional<std::vector<uint8_t>> directory = CopyTiffDirectory(read, offset, bigEndian, directoryAt);
    if (!directory)
        return std::nullopt;
    std::vector<uint8_t> block(kExifHeader, kExifHeader + kExifHeaderBytes);
    block.insert(block.end(), tiff.begin(), tiff.end());
    block.insert(block.end(), values.begin(), values.end());
    block.insert(block.end(), directory->begin(), directory->end());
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
    FindInIfd0(tiff, tiffSize, big, [&](uint64_t entry, uint16_t tag) {
        if (Get16(tiff + entry + 2, big) != 2 ||
            std::find(std::begin(kSharedTiffTextTags), std::end(kSharedTiffTextTags), tag) ==
                std::end(kSharedTiffTextTags))
            return false;
        const uint64_t length = Get32(tiff + entry + 4, big);
        const uint64_t at = length <= 4 ? entry + 8 : Get32(tiff + entry + 8, big);
        if (length == 0 || at > tiffSize || length > tiffSize - at)
            return false;
        const char* text = reinterpret_cast<const char*>(tiff + at);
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
    const bool found = FindInIfd0(result->tiff, result->size, result->bigEndian, [&](uint64_t entry, uint16_t tag) {
        if (tag != kTagExifDirectory)
            return false;
        result->offset = Get32(result->tiff + entry + 8, result->bigEndian);
        return true;
    });
    return found ? result : std::nullopt;
}

std::optional<std::vector<uint8_t>> ExifDirectoryOfBlock::CopyTo(uint32_t at) const
{
    const TiffBytesAt read = [this](uint64_t offset, void* bytes, std::size_t count) {
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(bytes, tiff + offset, count);
        return true;
    };
    return CopyTiffDirectory(read, offset, bigEndian, at);
}

bool PatchTiffDirectoryEntry(uint8_t* file, std::size_t size, uint16_t tag, uint32_t value)
{
    if (size < 8)
        return false;
    const bool big = file[0] == 'M';
    return FindInIfd0(file, size, big, [&](uint64_t entry, uint16_t found) {
        if (found != tag)
            return false;
        Put32(file + entry + 8, value, big);
        return true;
    });
}

} // namespace QV

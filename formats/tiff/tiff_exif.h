// The EXIF directory of a TIFF file and the EXIF block the program keeps
// (kind 4: "Exif", 0, 0, then a small TIFF structure whose IFD0 names the EXIF
// directory) are the same kind of directory: these copy one into the other,
// moving the values that stand outside the entries behind the new directory,
// with the interoperability directory the EXIF directory names; the GPS
// directory that IFD0 names goes with it. The TIFF loader reads and writes
// with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace QV {

// Reads `count` bytes at an offset of the structure; false when they are not there.
using TiffBytesAt = std::function<bool(uint64_t offset, void* bytes, std::size_t count)>;

// The directory at `offset` of a structure in that byte order, as the bytes
// of a directory that stands at `at`: the entry count, the entries (those of
// an unknown type left out), a next-directory offset of 0, then the outside
// values, each at an even offset, then a copy of each sub-directory an entry
// names (EXIF, GPS, interoperability), made the same way without
// sub-directories of its own. A sub-directory that cannot be read is left
// out with its entry. Nothing when the directory cannot be read.
std::optional<std::vector<uint8_t>> CopyTiffDirectory(const TiffBytesAt& read, uint64_t offset, bool bigEndian,
                                                      uint32_t at);

// A text entry of IFD0 that an EXIF block and a TIFF file's first directory
// share (make, model, date and time, software, artist, copyright).
struct TiffText {
    uint16_t tag;
    std::string text;
};
// The tags of those texts, ascending.
extern const uint16_t kSharedTiffTextTags[7];

// An EXIF block holding the texts and the orientation (1-8) in its IFD0
// and a copy of the file's EXIF directory at `offset` and of its GPS
// directory at `gpsOffset` (none when 0), in the file's byte order. Nothing
// when the EXIF directory cannot be read; without GPS when that cannot.
std::optional<std::vector<uint8_t>> ExifBlockFromTiff(const TiffBytesAt& read, uint64_t offset, uint64_t gpsOffset,
                                                      bool bigEndian, std::vector<TiffText> texts,
                                                      uint16_t orientation);

// The EXIF directory of an EXIF block, and its GPS directory, as they stand
// in the block.
struct ExifDirectoryOfBlock {
    bool bigEndian = false;
    // The directory copied for a file, placed at `at` there.
    std::optional<std::vector<uint8_t>> CopyTo(uint32_t at) const;
    // The same of the GPS directory; nothing when there is none.
    std::optional<std::vector<uint8_t>> CopyGpsTo(uint32_t at) const;

    const uint8_t* tiff = nullptr;  // the block's TIFF structure
    std::size_t size = 0;
    uint64_t offset = 0;     // of the EXIF directory in it
    uint64_t gpsOffset = 0;  // of the GPS directory; 0 when IFD0 names none

private:
    std::optional<std::vector<uint8_t>> Copy(uint64_t from, uint32_t at) const;
};
// Nothing when the block has no EXIF directory in IFD0.
std::optional<ExifDirectoryOfBlock> FindExifDirectory(const uint8_t* block, std::size_t size);
// The shared texts of the block's IFD0 (ASCII entries of those tags).
std::vector<TiffText> ReadExifTexts(const uint8_t* block, std::size_t size);

// Sets the value of IFD0's entry `tag` (a LONG) in a TIFF file in memory;
// false when IFD0 has no such entry.
bool PatchTiffDirectoryEntry(uint8_t* file, std::size_t size, uint16_t tag, uint32_t value);

} // namespace QV

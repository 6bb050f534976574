// Fuzzes the copies between an EXIF block and a TIFF file's EXIF directory
// with the input as the block's TIFF structure, and as a TIFF file whose EXIF
// directory stands at offset 8: no read outside the input, no copy larger than
// the input allows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/tiff/tiff_exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that the sanitizer sees any byte past the end.
    std::vector<uint8_t> block(6 + size);
    std::memcpy(block.data(), "Exif\0\0", 6);
    if (size > 0)
        std::memcpy(block.data() + 6, data, size);
    if (const std::optional<QV::ExifDirectoryOfBlock> directory = QV::FindExifDirectory(block.data(), block.size())) {
        directory->CopyTo(1000);
        directory->CopyGpsTo(1000);
    }
    QV::ReadExifTexts(block.data(), block.size());

    std::vector<uint8_t> file(data, data + size);
    const QV::TiffBytesAt read = [&file](uint64_t offset, void* bytes, std::size_t count) {
        if (offset > file.size() || count > file.size() - offset)
            return false;
        std::memcpy(bytes, file.data() + offset, count);
        return true;
    };
    QV::ExifBlockFromTiff(read, 8, size > 16 ? 16 : 0, size > 0 && data[0] == 'M', {{271, "maker"}}, 6);
    if (!file.empty())
        QV::PatchTiffDirectoryEntry(file.data(), file.size(), 34665, 1234);
    return 0;
}

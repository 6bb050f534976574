// Fuzzes the EXIF scanners with the input as the TIFF structure of an EXIF
// block: neither may read or write outside the block, nor run for long.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/exif_quick_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that the sanitizer sees any byte past the end.
    std::vector<uint8_t> block(6 + size);
    std::memcpy(block.data(), "Exif\0\0", 6);
    if (size > 0)
        std::memcpy(block.data() + 6, data, size);
    QV::ImageProperties properties;
    QV::ReadExifProperties(block.data(), block.size(), properties);
    QV::UpdateExifDimensions(block.data(), block.size(), 4000, 3000, 1);
    return 0;
}

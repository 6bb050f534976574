// Packed DIBs as the clipboard, drag and drop and the scanner hand them over:
// any bytes must either read or be refused, never read past their block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "imaging/dib.h"
#include "imaging/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // A block of exactly the input's size, so that the sanitizer sees overreads.
    const std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(block.get(), data, size);
    QV::Image image;
    QV::ReadPackedDib(block.get(), size, image);
    return 0;
}

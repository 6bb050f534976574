// Device-independent bitmaps (DIBs): the packed form in which the clipboard,
// drag and drop, the scanner and older cache files hand over a picture, and
// the decoder that the BMP reader shares. Uncompressed rows are taken as they
// stand; bit fields and the run-length encodings are decoded into a 24-bit
// page. DIBs come from outside: every size, count and mask is checked against
// the bytes that hold it, and nothing is read beyond them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace QV {

class Image;

// A DIB in its three parts. A part may be shorter than its header asks for
// only in the rows: rows the bytes do not reach stay as a new page has them.
// A page over a megapixel is refused, before it is made, when it is more than
// four times what the rows present can describe (whole rows, or 255 pixels per
// two bytes of run-length data): a header alone cannot claim a large page.
struct DibParts {
    BITMAPINFOHEADER Header{};
    const uint8_t* Colours = nullptr;  // the colour table, or the three masks of BI_BITFIELDS
    std::size_t ColourBytes = 0;
    const uint8_t* Bits = nullptr;     // the rows, bottom row first unless the height is negative
    std::size_t BitsBytes = 0;
};

// The header's fields from its first 40 bytes, little-endian.
BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* bytes);
void WriteBitmapInfoHeader(const BITMAPINFOHEADER& header, uint8_t* bytes);

// Splits a packed DIB: the header (biSize bytes), then three masks for
// BI_BITFIELDS, else biClrUsed colour entries (when 0: 2, 4, 16 or 256 for 1,
// 2, 4 or 8 bits per pixel, none for more), then the rows up to the end of the
// block. False when the block cannot hold the header or the colours.
bool SplitPackedDib(const uint8_t* data, std::size_t size, DibParts& parts);

// Bytes in, image out: a packed DIB of `size` bytes becomes the image's only
// page (Image::CopyFromDib). False, the image unchanged, when it is not one.
bool ReadPackedDib(const uint8_t* data, std::size_t size, Image& image);

} // namespace QV

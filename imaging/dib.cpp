// The DIB conversions of the image: a page to a packed DIB in global memory,
// packed DIBs and DIBs in parts to an image, a 32-bit bitmap to an image.
#include "imaging/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "imaging/image.h"
#include "imaging/pixel_budget.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kMaskBytes = 12;
// Larger headers (the V4 and V5 kinds) are not read.
constexpr DWORD kLargestHeaderBytes = 43;


// The colour entries a header announces: biClrUsed, or the full table of 1 to 8 bits.
uint64_t ColourEntries(const BITMAPINFOHEADER& header)
{
    if (header.biClrUsed != 0)
        return header.biClrUsed;
    switch (header.biBitCount) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// False when a page of that size is not to be made from a DIB: a header alone
// decides the size, and a few bytes of run-length data can cover any size.
bool PageFits(PixelFormat format, int width, int height)
{
    if (int64_t{width} * height > kMostImagePixels)
        return false;
    const int64_t rows = CalcStride(format, width) * height;
    return rows <= int64_t{UINT32_MAX} - int64_t{Page::kHeaderBytes} - 4 * int64_t{GetPaletteSize(format)};
}

// The header alone decides the page's size, and the page is made before any
// row is read: without a check, a few bytes claiming 16384 x 8192 pixels
// would cost hundreds of megabytes. Data cut short still reads (an
// interrupted transfer keeps the rows it brought), but a page larger than
// kAnyDataPixels may hold at most kMostPixelsPerDescribed times the pixels
// that the bytes present can describe; rows beyond that are refused.
constexpr int64_t kAnyDataPixels = int64_t{1} << 20;  // 1024 x 1024
constexpr int64_t kMostPixelsPerDescribed = 4;

// The most pixels `bytes` of rows can set: whole rows of `stride` bytes for
// uncompressed data and bit fields (a row begun counts), 255 for each two bytes
// of run-length data.
int64_t PixelsDescribed(std::size_t bytes, int width, int64_t stride, bool runLengths)
{
    if (runLengths)
        return static_cast<int64_t>(bytes / 2) * 255;
    return (static_cast<int64_t>(bytes) + stride - 1) / stride * width;
}

bool DataCanFill(const DibParts& dib, int width, int height, int64_t stride, bool runLengths)
{
    const int64_t pixels = int64_t{width} * height;
    return pixels <= kAnyDataPixels ||
           pixels <= kMostPixelsPerDescribed * PixelsDescribed(dib.BitsBytes, width, stride, runLengths);
}

// One colour channel of a bit-field value: its bits widened to 8 by repeating
// them (31 of 5 bits is 255), or its top 8 bits.
class ChannelMask {
public:
    explicit ChannelMask(uint32_t mask)
        : m_mask(mask), m_shift(std::countr_zero(mask)), m_bits(std::popcount(mask))
    {
    }
    // Non-zero and one run of bits.
    bool IsValid() const { return m_mask != 0 && ((m_mask >> m_shift) & ((m_mask >> m_shift) + 1)) == 0; }
    uint32_t Mask() const { return m_mask; }
    uint32_t Extract(uint32_t value) const
    {
        const uint32_t v = (value & m_mask) >> m_shift;
        if (m_bits >= 8)
            return v >> (m_bits - 8);
        uint32_t widened = 0;
        int filled = 0;
        for (; filled < 8; filled += m_bits)
            widened = widened << m_bits | v;
        return widened >> (filled - 8);
    }

private:
    uint32_t m_mask;
    int m_shift;
    int m_bits;
};

void PutPixel24(uint8_t* row, int x, uint32_t colour)
{
    uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    p[0] = static_cast<uint8_t>(colour);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour >> 16);
}

// Decodes 16- or 32-bit bit fields; rows the bytes do not reach stay black.
bool DecodeBitFields(const DibParts& dib, int width, int height, bool topDown, Page& page)
{
    if (dib.ColourBytes < kMaskBytes)
        return false;
    const int bitCount = dib.Header.biBitCount;
    const ChannelMask red(LoadLE32(dib.Colours)), green(LoadLE32(dib.Colours + 4)), blue(LoadLE32(dib.Colours + 8));
    const uint32_t limit = bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (const ChannelMask* mask : {&red, &green, &blue})
        if (!mask->IsValid() || (mask->Mask() & ~limit) != 0)
            return false;
    if ((red.Mask() & green.Mask()) != 0 || (red.Mask() & blue.Mask()) != 0 || (green.Mask() & blue.Mask()) != 0)
        return false;

    const std::size_t bytesPerPixel = static_cast<std::size_t>(bitCount) / 8;
    const std::size_t dibStride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    for (int row = 0; row < height; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * dibStride;
        if (start >= dib.BitsBytes)
            break;
        const std::size_t available = std::min<std::size_t>(width, (dib.BitsBytes - start) / bytesPerPixel);
        const uint8_t* source = dib.Bits + start;
        uint8_t* target = page.GetRow(topDown ? row : height - 1 - row);
        for (std::size_t x = 0; x < available; ++x, source += bytesPerPixel) {
            const uint32_t value = bitCount == 16 ? LoadLE16(source) : LoadLE32(source);
            PutPixel24(target, static_cast<int>(x), blue.Extract(value) | green.Extract(value) << 8 |
                                                        red.Extract(value) << 16);
        }
    }
    return true;
}

// Decodes BI_RLE8 (4 bits false) or BI_RLE4 runs, bottom row first. Pixels
// the runs skip or never reach stay black; pixels beyond the right edge and
// rows above the top are dropped; the data may end without its end mark.
bool DecodeRunLengths(const DibParts& dib, int width, int height, bool fourBits, Page& page)
{
    const uint64_t entries = ColourEntries(dib.Header);
    const std::size_t paletteSize = fourBits ? 16 : 256;
    const std::size_t used = static_cast<std::size_t>(std::min<uint64_t>(entries, paletteSize));
    if (dib.ColourBytes < 4 * used)
        return false;
    uint32_t palette[256] = {};
    for (std::size_t i = 0; i < used; ++i)
        palette[i] = LoadLE32(dib.Colours + 4 * i);

    const uint8_t* data = dib.Bits;
    const std::size_t size = dib.BitsBytes;
    std::size_t pos = 0;
    int64_t x = 0;
    int64_t y = 0;  // counted from the bottom row
    auto put = [&](uint32_t index) {
        if (x < width && y < height)
            PutPixel24(page.GetRow(static_cast<int>(height - 1 - y)), static_cast<int>(x), palette[index]);
        ++x;
    };
    while (pos + 2 <= size && y < height) {
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(fourBits ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return true;
        case 2:  // delta: right and up
            if (pos + 2 > size)
                return true;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            break;
        default: {  // `value` literal pixels, padded to a 16-bit boundary
            const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
            const std::size_t present = std::min(bytes, size - pos);
            for (int i = 0; i < value; ++i) {
                const std::size_t at = fourBits ? static_cast<std::size_t>(i) / 2 : static_cast<std::size_t>(i);
                if (at >= present)
                    return true;
                const uint8_t byte = data[pos + at];
                put(fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            pos += bytes + (bytes & 1);
            break;
        }
        }
    }
    return true;
}

} // namespace

BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* bytes)
{
    BITMAPINFOHEADER header{};
    header.biSize = LoadLE32(bytes);
    header.biWidth = static_cast<LONG>(LoadLE32(bytes + 4));
    header.biHeight = static_cast<LONG>(LoadLE32(bytes + 8));
    header.biPlanes = LoadLE16(bytes + 12);
    header.biBitCount = LoadLE16(bytes + 14);
    header.biCompression = LoadLE32(bytes + 16);
    header.biSizeImage = LoadLE32(bytes + 20);
    header.biXPelsPerMeter = static_cast<LONG>(LoadLE32(bytes + 24));
    header.biYPelsPerMeter = static_cast<LONG>(LoadLE32(bytes + 28));
    header.biClrUsed = LoadLE32(bytes + 32);
    header.biClrImportant = LoadLE32(bytes + 36);
    return header;
}

void WriteBitmapInfoHeader(const BITMAPINFOHEADER& header, uint8_t* bytes)
{
    StoreLE32(bytes, header.biSize);
    StoreLE32(bytes + 4, static_cast<uint32_t>(header.biWidth));
    StoreLE32(bytes + 8, static_cast<uint32_t>(header.biHeight));
    StoreLE16(bytes + 12, header.biPlanes);
    StoreLE16(bytes + 14, header.biBitCount);
    StoreLE32(bytes + 16, header.biCompression);
    StoreLE32(bytes + 20, header.biSizeImage);
    StoreLE32(bytes + 24, static_cast<uint32_t>(header.biXPelsPerMeter));
    StoreLE32(bytes + 28, static_cast<uint32_t>(header.biYPelsPerMeter));
    StoreLE32(bytes + 32, header.biClrUsed);
    StoreLE32(bytes + 36, header.biClrImportant);
}

bool SplitPackedDib(const uint8_t* data, std::size_t size, DibParts& parts)
{
    if (data == nullptr || size < kInfoHeaderBytes)
        return false;
    const BITMAPINFOHEADER header = ReadBitmapInfoHeader(data);
    if (header.biSize < kInfoHeaderBytes || header.biSize > kLargestHeaderBytes || header.biSize > size)
        return false;
    const uint64_t colourBytes = header.biCompression == BI_BITFIELDS ? kMaskBytes : 4 * ColourEntries(header);
    if (colourBytes > size - header.biSize)
        return false;
    parts.Header = header;
    parts.Colours = data + header.biSize;
    parts.ColourBytes = static_cast<std::size_t>(colourBytes);
    parts.Bits = parts.Colours + parts.ColourBytes;
    parts.BitsBytes = size - header.biSize - parts.ColourBytes;
    return true;
}

bool ReadPackedDib(const uint8_t* data, std::size_t size, Image& image)
{
    DibParts parts;
    return SplitPackedDib(data, size, parts) && Image::CopyFromDib(parts, image);
}

HGLOBAL Image::CopyToHGlobal(const Image& image)
{
    if (image.Pages.empty())
        return nullptr;
    const Page page = image.GetFirstPage();
    // Pages may come back from outside (an archive, the thumbnail cache): only
    // rows the body holds are copied out.
    if (!page.IsBodyConsistent())
        return nullptr;

    PageBitmapInfo info = page.GetBitmapInfo();
    // The resolution travels with the picture, so that a paste keeps it.
    info.bmiHeader.biXPelsPerMeter = image.Properties.XPelsPerMeter;
    info.bmiHeader.biYPelsPerMeter = image.Properties.YPelsPerMeter;
    std::size_t colours = static_cast<std::size_t>(page.GetPaletteSize());
    if (page.GetFormat() == PixelFormat8GrayScale) {
        // Readers of 8-bit DIBs expect a colour table: a grey ramp keeps the levels.
        colours = 256;
        info.bmiHeader.biClrUsed = 256;
        for (uint32_t i = 0; i < 256; ++i)
            info.bmiColors[i] = i * 0x010101;
    }
    const std::size_t tableBytes = info.bmiHeader.biCompression == BI_BITFIELDS ? kMaskBytes : 4 * colours;
    const std::size_t rowBytes = static_cast<std::size_t>(page.GetStride()) * static_cast<std::size_t>(page.GetHeight());

    Platform::ScopedGlobal memory(Platform::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, kInfoHeaderBytes + tableBytes + rowBytes));
    auto* bytes = static_cast<uint8_t*>(Platform::GlobalLock(memory.get()));
    if (bytes == nullptr)
        throw std::bad_alloc();
    WriteBitmapInfoHeader(info.bmiHeader, bytes);
    for (std::size_t i = 0; i < tableBytes / 4; ++i)
        StoreLE32(bytes + kInfoHeaderBytes + 4 * i, info.bmiColors[i]);
    if (rowBytes > 0)
        std::memcpy(bytes + kInfoHeaderBytes + tableBytes, page.GetBits(), rowBytes);
    Platform::GlobalUnlock(memory.get());
    return memory.release();
}

bool Image::CopyFromHGlobal(HGLOBAL memory, Image& image)
{
    const auto* bytes = static_cast<const uint8_t*>(Platform::GlobalLock(memory));
    if (bytes == nullptr)
        return false;
    const bool result = ReadPackedDib(bytes, Platform::GlobalSize(memory), image);
    Platform::GlobalUnlock(memory);
    return result;
}

bool Image::CopyFromDib(const DibParts& dib, Image& image)
{
    const BITMAPINFOHEADER& header = dib.Header;
    if (header.biSize < kInfoHeaderBytes || header.biSize > kLargestHeaderBytes || header.biPlanes != 1)
        return false;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return false;
    if (dib.Bits == nullptr && dib.BitsBytes != 0)
        return false;
    const int width = header.biWidth;
    const bool topDown = header.biHeight < 0;
    const int height = topDown ? -header.biHeight : header.biHeight;
    const int bitCount = header.biBitCount;

    if (header.biCompression == BI_RGB) {
        // Uncompressed rows go in as they stand.
        if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8 && bitCount != 15 && bitCount != 16 &&
            bitCount != 24 && bitCount != 32)
            return false;
        const PixelFormat format = GetPixelFormatFromBits(bitCount);
        if (!PageFits(format, width, height) || !DataCanFill(dib, width, height, CalcStride(format, width), false))
            return false;
        const std::size_t colours =
            static_cast<std::size_t>(std::min<uint64_t>(ColourEntries(header), GetPaletteSize(format)));
        if (dib.ColourBytes < 4 * colours)
            return false;

        Page page = image.Create(width, height, format);
        for (std::size_t i = 0; i < colours; ++i)
            page.GetPalette()[i] = LoadLE32(dib.Colours + 4 * i);
        const std::size_t stride = static_cast<std::size_t>(page.GetStride());
        const std::size_t wanted = stride * static_cast<std::size_t>(height);
        const std::size_t present = std::min(wanted, dib.BitsBytes);
        if (!topDown) {
            if (present > 0)
                std::memcpy(page.GetBits(), dib.Bits, present);
        } else {
            for (int row = 0; row < height && static_cast<std::size_t>(row) * stride < present; ++row) {
                const std::size_t start = static_cast<std::size_t>(row) * stride;
                std::memcpy(page.GetRow(row), dib.Bits + start, std::min(stride, present - start));
            }
        }
    } else {
        // Everything else is decoded into a 24-bit page, as drawing it would show it.
        const bool bitFields = header.biCompression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32);
        const bool rle8 = header.biCompression == BI_RLE8 && bitCount == 8 && !topDown;
        const bool rle4 = header.biCompression == BI_RLE4 && bitCount == 4 && !topDown;
        if (!bitFields && !rle8 && !rle4)
            return false;
        const int64_t dibStride = (int64_t{width} * bitCount + 31) / 32 * 4;
        if (!PageFits(PixelFormat24, width, height) || !DataCanFill(dib, width, height, dibStride, !bitFields))
            return false;
        Image decoded;
        Page page = decoded.Create(width, height, PixelFormat24);
        const bool decodedOk = bitFields ? DecodeBitFields(dib, width, height, topDown, page)
                                         : DecodeRunLengths(dib, width, height, rle4, page);
        if (!decodedOk)
            return false;
        image.Free();
        image.Pages.push_back(page);
    }
    image.Properties.XPelsPerMeter = header.biXPelsPerMeter;
    image.Properties.YPelsPerMeter = header.biYPelsPerMeter;
    return true;
}

bool Image::CopyFromBitmap(Image& image, const BITMAP& bitmap)
{
    if (bitmap.bmBits == nullptr || bitmap.bmBitsPixel != 32 || bitmap.bmWidth <= 0 || bitmap.bmHeight <= 0 ||
        bitmap.bmWidthBytes < int64_t{bitmap.bmWidth} * 4)
        return false;
    if (!PageFits(PixelFormat32, bitmap.bmWidth, bitmap.bmHeight))
        return false;
    Page page = image.Create(bitmap.bmWidth, bitmap.bmHeight, PixelFormat32);
    const auto* rows = static_cast<const uint8_t*>(bitmap.bmBits);
    for (int y = 0; y < bitmap.bmHeight; ++y)
        std::memcpy(page.GetRow(y), rows + static_cast<std::size_t>(y) * bitmap.bmWidthBytes,
                    4 * static_cast<std::size_t>(bitmap.bmWidth));
    return true;
}

} // namespace QV

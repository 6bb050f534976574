#include "formats/bmp/load_bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/blob.h"
#include "base/exceptions.h"
#include "base/text_format.h"
#include "formats/byte_reader.h"
#include "formats/loader_texts.h"
#include "imaging/dib.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "platform/byte_order.h"

namespace {

// String 433: "%dx%dx%d Windows Bitmap".
constexpr unsigned kStatisticsText = 433;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
// The larger headers that current tools write (V4 and V5) begin with the
// 40-byte one; with bit fields their masks are inside them, not after them.
constexpr std::size_t kV4HeaderBytes = 108;
constexpr std::size_t kV5HeaderBytes = 124;
// The headers between (Adobe's 52 bytes with the colour masks, 56 with the
// alpha mask too), which image editors still write.
constexpr std::size_t kV2HeaderBytes = 52;
constexpr std::size_t kV3HeaderBytes = 56;
// Where the alpha mask stands in the headers of 56 bytes and more.
constexpr std::size_t kAlphaMaskOffset = 52;
constexpr std::size_t kMaskBytes = 12;
constexpr uint16_t kSignature = 0x4D42;  // "BM"

using QV::LoadLE32;
using QV::StoreLE16;
using QV::StoreLE32;

bool WriteAll(QV::IStreamOut& stream, const void* bytes, std::size_t count)
{
    DWORD written = 0;
    return stream.Write(bytes, static_cast<DWORD>(count), &written) && written == count;
}

// The alpha of a 32-bit bitmap whose header has an alpha mask: the decoded
// page becomes one with alpha. A mask that is not one run of bits, or alpha
// that is 0 everywhere (writers that leave the byte unused), changes nothing.
void AddAlpha(QV::Image& image, const QV::DibParts& dib, uint32_t mask)
{
    if (mask == 0 || image.Pages.empty())
        return;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    if (((mask >> shift) & ((mask >> shift) + 1)) != 0)
        return;
    const QV::Page decoded = image.GetFirstPage();
    const int width = decoded.GetWidth();
    const int height = decoded.GetHeight();
    const bool topDown = dib.Header.biHeight < 0;
    const std::size_t stride = 4 * static_cast<std::size_t>(width);
    const auto alphaOf = [&](uint32_t value) {
        const uint32_t a = (value & mask) >> shift;
        return bits >= 8 ? a >> (bits - 8) : a * 255 / ((1u << bits) - 1);
    };
    bool any = false;
    for (std::size_t i = 0; i + 4 <= std::min(dib.BitsBytes, stride * static_cast<std::size_t>(height)) && !any;
         i += 4)
        any = alphaOf(LoadLE32(dib.Bits + i)) != 0;
    if (!any)
        return;

    QV::Image withAlpha;
    QV::Page page = withAlpha.Create(width, height, QV::PixelFormat32Alpha);
    const QV::RefPtr<QV::IImageSurfaceLock> from = QV::CImageLockBase::Create(decoded);
    const QV::RefPtr<QV::IImageSurfaceLock> to = QV::CImageLockBase::Create(page);
    std::vector<uint32_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const int stored = topDown ? y : height - 1 - y;  // the row's place in the file
        const std::size_t start = stride * static_cast<std::size_t>(stored);
        from->RenderLine(row.data(), y, 0, width);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = start + 4 * static_cast<std::size_t>(x);
            const uint32_t alpha = at + 4 <= dib.BitsBytes ? alphaOf(LoadLE32(dib.Bits + at)) : 0;
            row[static_cast<std::size_t>(x)] = (row[static_cast<std::size_t>(x)] & 0xFFFFFF) | alpha << 24;
        }
        to->SetLine(row.data(), y, 0, width);
    }
    image.Pages.front() = page;
}

} // namespace

bool CLoadBmp::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    // Bytes that do not start with the signature are another format's.
    uint8_t signature[2] = {};
    if (PeekStreamBytes(stream, signature, sizeof signature) != sizeof signature ||
        QV::LoadLE16(signature) != kSignature)
        return false;
    QV::Blob file;
    if (!file.Load(stream))
        throw QV::invalid_file("BMP: the file cannot be read");
    const uint8_t* bytes = file.Data();
    const std::size_t size = file.Size();
    if (size < kFileHeaderBytes + kInfoHeaderBytes)
        throw QV::invalid_file("BMP: the file ends inside its header");

    QV::DibParts dib;
    dib.Header = QV::ReadBitmapInfoHeader(bytes + kFileHeaderBytes);
    const std::size_t headerBytes = dib.Header.biSize;
    if (headerBytes != kInfoHeaderBytes && headerBytes != kV2HeaderBytes && headerBytes != kV3HeaderBytes &&
        headerBytes != kV4HeaderBytes && headerBytes != kV5HeaderBytes)
        throw QV::invalid_file("BMP: an information header of " + std::to_string(headerBytes) + " bytes");
    if (kFileHeaderBytes + headerBytes > size)
        throw QV::invalid_file("BMP: the file ends inside its header");
    if (dib.Header.biPlanes != 1)
        throw QV::invalid_file("BMP: " + std::to_string(dib.Header.biPlanes) + " planes");
    dib.Header.biSize = kInfoHeaderBytes;  // the decoder reads the classic part

    const QV::PixelFormat format = QV::GetPixelFormatFromBits(dib.Header.biBitCount);
    const std::size_t paletteSize = static_cast<std::size_t>(QV::GetPaletteSize(format));
    // The colour table: the entries the header counts (no table has more than
    // 256), or the format's whole palette when it counts none; the page takes
    // at most its palette's worth of them.
    std::size_t entries = dib.Header.biClrUsed == 0 ? paletteSize : std::min<std::size_t>(dib.Header.biClrUsed, 256);
    dib.Header.biClrUsed = static_cast<DWORD>(std::min(entries, paletteSize));

    std::size_t tableStart = kFileHeaderBytes + headerBytes;
    std::size_t tableBytes = 4 * entries;
    if (dib.Header.biCompression == BI_BITFIELDS) {
        tableBytes = kMaskBytes;
        if (headerBytes != kInfoHeaderBytes)
            tableStart = kFileHeaderBytes + kInfoHeaderBytes;  // the masks inside the larger header
    }
    const std::size_t afterTable = std::max(tableStart + tableBytes, kFileHeaderBytes + headerBytes);
    // The offset of the bits, where it lies within the file beyond the headers;
    // else right after the header and the table.
    const std::size_t offset = LoadLE32(bytes + 10);
    const std::size_t bitsStart = offset >= kFileHeaderBytes + headerBytes && offset < size ? offset : afterTable;
    if (afterTable > size || bitsStart > size)
        throw QV::invalid_file("BMP: the file ends inside its colour table");
    dib.Colours = bytes + tableStart;
    dib.ColourBytes = tableBytes;
    dib.Bits = bytes + bitsStart;
    dib.BitsBytes = size - bitsStart;

    if (status.IsCancelled()) {
        ReportCancelled(status);
        return false;
    }
    QV::Image image;
    if (!QV::Image::CopyFromDib(dib, image))
        throw QV::invalid_file("BMP: a bitmap of " + std::to_string(dib.Header.biBitCount) + " bits, compression " +
                               std::to_string(dib.Header.biCompression) + ", cannot be decoded");
    if (dib.Header.biBitCount == 32 && headerBytes >= kV3HeaderBytes)
        AddAlpha(image, dib, LoadLE32(bytes + kFileHeaderBytes + kAlphaMaskOffset));
    if (!CopyImageToSink(image, sink, status))
        return false;

    QV::ImageProperties properties;
    properties.XPelsPerMeter = dib.Header.biXPelsPerMeter;
    properties.YPelsPerMeter = dib.Header.biYPelsPerMeter;
    properties.OriginalImageSize = SIZE{dib.Header.biWidth, std::abs(dib.Header.biHeight)};
    properties.OriginalBpp = format;
    sink.SetProperties(properties);
    sink.SetLoaderName(kFormat.Key);
    std::wstring statistics = QV::FormatResourceString(kStatisticsText, dib.Header.biWidth, dib.Header.biHeight,
                                                       QV::GetBitsPerPixel(format));
    // Uncompressed rows have a known length: a file that ends before its last
    // row was cut short, and the rows it lacks are shown blank.
    if (dib.Header.biCompression == BI_RGB || dib.Header.biCompression == BI_BITFIELDS) {
        const std::size_t stride =
            (static_cast<std::size_t>(std::abs(dib.Header.biWidth)) * dib.Header.biBitCount + 31) / 32 * 4;
        if (dib.BitsBytes < stride * static_cast<std::size_t>(std::abs(dib.Header.biHeight)))
            statistics = DamagedStatistics(statistics, kFileEndsBeforeLastRow);
    }
    sink.SetStatistics(statistics);
    return true;
}

bool CLoadBmp::Write(const std::wstring&, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status)
{
    status.SetStatusText(QV::FormatResourceString(QV::kEncodingTextId, GetTitle()));
    if (image.Pages.empty())
        return false;
    const QV::Page page = image.GetFirstPage();
    if (!page.IsBodyConsistent())
        return false;
    const QV::PixelFormat format = page.GetFormat();
    const int width = page.GetWidth();
    const int height = page.GetHeight();

    // What goes into the file for each format: its bit count, colour table
    // (entries) and compression, and the stride of its rows there.
    int bitCount = QV::GetBitsPerPixel(format);
    std::array<uint32_t, 256> table{};
    std::size_t colours = static_cast<std::size_t>(page.GetPaletteSize());
    std::copy(page.GetPalette(), page.GetPalette() + colours, table.begin());
    DWORD compression = BI_RGB;
    switch (format) {
    case QV::PixelFormat2:
        bitCount = 4;  // two-bit bitmaps are not read by common readers
        break;
    case QV::PixelFormat8Alpha: {
        // Each entry as shown: over the page's background by its alpha.
        QV::Image swatch;
        QV::Page entries = swatch.Create(256, 1, format);
        std::copy(page.GetPalette(), page.GetPalette() + 256, entries.GetPalette());
        entries->BackgroundColor = page->BackgroundColor;
        for (int i = 0; i < 256; ++i)
            entries.GetRow(0)[i] = static_cast<uint8_t>(i);
        QV::CImageLockBase::Create(entries)->RenderLine(table.data(), 0, 0, 256);
        break;
    }
    case QV::PixelFormat8GrayScale:
        colours = 256;
        for (uint32_t i = 0; i < 256; ++i)
            table[i] = i * 0x010101u;
        break;
    case QV::PixelFormat555:
        bitCount = 16;  // 5-5-5 is what 16 bits mean without masks
        break;
    case QV::PixelFormat565:
        bitCount = 16;
        compression = BI_BITFIELDS;
        colours = 3;
        table[0] = 0xF800;
        table[1] = 0x07E0;
        table[2] = 0x001F;
        break;
    default:
        break;
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
    const std::size_t rowsBytes = stride * static_cast<std::size_t>(height);
    const std::size_t offset = kFileHeaderBytes + kInfoHeaderBytes + 4 * colours;
    const std::size_t fileSize = offset + rowsBytes;
    if (fileSize > UINT32_MAX)
        return false;

    uint8_t headers[kFileHeaderBytes + kInfoHeaderBytes] = {};
    StoreLE16(headers, kSignature);
    StoreLE32(headers + 2, static_cast<uint32_t>(fileSize));
    StoreLE32(headers + 10, static_cast<uint32_t>(offset));
    BITMAPINFOHEADER info{};
    info.biSize = kInfoHeaderBytes;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bitCount);
    info.biCompression = compression;
    info.biSizeImage = static_cast<DWORD>(rowsBytes);
    info.biXPelsPerMeter = image.Properties.XPelsPerMeter;
    info.biYPelsPerMeter = image.Properties.YPelsPerMeter;
    info.biClrUsed = compression == BI_BITFIELDS ? 0 : static_cast<DWORD>(colours);
    QV::WriteBitmapInfoHeader(info, headers + kFileHeaderBytes);
    uint8_t tableBytes[4 * 256];
    for (std::size_t i = 0; i < colours; ++i)
        StoreLE32(tableBytes + 4 * i, table[i]);
    if (!WriteAll(stream, headers, sizeof headers) || !WriteAll(stream, tableBytes, 4 * colours))
        return false;

    // The rows, bottom row first.
    QV::CountedByteBuffer row(std::max<std::size_t>(stride, 4 * (static_cast<std::size_t>(width) + 1)));
    const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* source = page.GetRow(y);
        if (format == QV::PixelFormat32 || format == QV::PixelFormat32Alpha) {
            // As shown: alpha blended over the page's background colour.
            auto* shown = reinterpret_cast<uint32_t*>(row.data());
            lock->RenderLine(shown, y, 0, width);
            for (int x = 0; x < width; ++x)
                shown[x] &= 0x00FFFFFF;  // the reserved byte stays 0, as readers expect
            source = row.data();
        } else if (format == QV::PixelFormat2) {
            std::memset(row.data(), 0, stride);
            for (int x = 0; x < width; ++x) {
                const uint8_t index = (source[x / 4] >> (6 - 2 * (x % 4))) & 3;
                row[static_cast<std::size_t>(x / 2)] |= static_cast<uint8_t>(x % 2 == 0 ? index << 4 : index);
            }
            source = row.data();
        }
        if (!WriteAll(stream, source, stride))
            return false;
    }
    return true;
}

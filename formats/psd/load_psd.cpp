#include "formats/psd/load_psd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/text_format.h"
#include "formats/byte_reader.h"
#include "formats/iptc_records.h"
#include "formats/photoshop_resources.h"
#include "imaging/color_space.h"
#include "imaging/image.h"
#include "imaging/pixel_budget.h"

namespace {

using QV::ByteReader;
using QV::CountedByteBuffer;
using QV::invalid_file;

// String 548: "%dx%dx%d PSD%s %s".
constexpr unsigned kPsdStatisticsText = 548;

constexpr uint8_t kPsdSignature[4] = {'8', 'B', 'P', 'S'};
constexpr uint8_t kResourceSignature[4] = {'8', 'B', 'I', 'M'};
constexpr uint16_t kIccResource = 1039;  // the colour profile
constexpr uint16_t kXmpResource = 1060;
constexpr uint16_t kVersion = 1;
// Version 1 files are at most 30,000 pixels on either side, and a file
// describes at most 56 channels.
constexpr uint32_t kMaxSide = 30000;
constexpr uint16_t kMaxChannels = 56;
constexpr uint16_t kCompressionRaw = 0;
constexpr uint16_t kCompressionRle = 1;
// A PackBits run of two bytes gives at most 128 bytes.
constexpr uint64_t kLargestRun = 128;

enum ColourMode : uint16_t {
    ModeBitmap = 0,
    ModeGrayscale = 1,
    ModeIndexed = 2,
    ModeRgb = 3,
    ModeCmyk = 4,
    ModeMultichannel = 7,
    ModeDuotone = 8,
    ModeLab = 9,
};

const wchar_t* ModeName(uint16_t mode)
{
    switch (mode) {
    case ModeBitmap: return L"Bitmap";
    case ModeGrayscale: return L"Grayscale";
    case ModeIndexed: return L"Indexed";
    case ModeRgb: return L"RGB";
    case ModeCmyk: return L"CMYK";
    case ModeMultichannel: return L"Multichannel";
    case ModeDuotone: return L"Duotone";
    case ModeLab: return L"Lab";
    default: return L"??";
    }
}

// Where the channels go: the page format, how many channels are decoded, and
// the byte of a pixel each lands in (kToPlane: a plane of its own, for black).
constexpr int kToPlane = -1;
struct Layout {
    QV::PixelFormat format = QV::PixelFormat8;
    int decoded = 1;
    std::array<int, 5> target{0, 0, 0, 0, 0};
};

Layout LayoutOf(uint16_t mode, uint16_t channels)
{
    Layout layout;
    switch (mode) {
    case ModeBitmap:
        layout.format = QV::PixelFormat1;
        return layout;
    case ModeGrayscale:
        layout.format = QV::PixelFormat8GrayScale;
        return layout;
    case ModeRgb:
    case ModeLab:
        // Red, green and blue (or L, a and b) into their bytes; the first
        // channel beyond them is the alpha.
        layout.format = channels >= 4 ? QV::PixelFormat32Alpha : QV::PixelFormat24;
        layout.decoded = std::min<int>(channels, 4);
        layout.target = {2, 1, 0, 3, 0};
        return layout;
    case ModeCmyk:
        // Cyan, magenta and yellow where red, green and blue go, black aside
        // until the colours are worked out; a fifth channel is the alpha.
        layout.format = channels >= 5 ? QV::PixelFormat32Alpha : QV::PixelFormat24;
        layout.decoded = std::min<int>(channels, 5);
        layout.target = {2, 1, 0, kToPlane, 3};
        return layout;
    default:
        // Indexed, duotone, multichannel and modes of no known meaning: the
        // first channel as palette indices.
        return layout;
    }
}

// The palette of the colour mode data: a run of reds, one of greens, one of
// blues, each `entries` long; at most the page palette's first entries are set.
void ReadPalette(ByteReader& in, uint32_t length, QV::Page& page)
{
    const uint64_t start = in.Position();
    const uint32_t entries = length / 3;
    const uint32_t used = std::min<uint32_t>(entries, static_cast<uint32_t>(page.GetPaletteSize()));
    std::array<std::array<uint8_t, 256>, 3> runs{};
    for (uint32_t run = 0; run < 3 && used > 0; ++run) {
        in.Seek(start + uint64_t{run} * entries);
        in.Read(runs[run].data(), used);
    }
    for (uint32_t i = 0; i < used; ++i)
        page.GetPalette()[i] = uint32_t{runs[2][i]} | uint32_t{runs[1][i]} << 8 | uint32_t{runs[0][i]} << 16;
    in.Seek(start + length);
}

// The IPTC datasets of the image resources, from the first one of the
// application record on: what the image's description fields are read from.
QV::MetaData IptcOf(const uint8_t* resources, std::size_t size)
{
    std::vector<uint8_t> iptc;
    QV::PhotoshopResourceReader reader(resources, size);
    QV::PhotoshopResource resource;
    while (reader.Next(resource)) {
        if (resource.Id == QV::kPhotoshopIptcResource)
            iptc.insert(iptc.end(), resource.Data, resource.Data + resource.Length);
    }
    QV::MetaData entry(QV::MetaDataIptc);
    const std::size_t first = QV::FindIptcApplicationRecord(iptc.data(), iptc.size());
    if (first < iptc.size())
        entry.Data.Assign(iptc.size() - first, iptc.data() + first);
    return entry;
}

// The first image resource of that id as an entry of that kind; an entry
// without data when there is none.
QV::MetaData ResourceOf(const uint8_t* resources, std::size_t size, uint16_t id, int kind)
{
    QV::PhotoshopResourceReader reader(resources, size);
    QV::PhotoshopResource resource;
    while (reader.Next(resource)) {
        if (resource.Id == id && resource.Length > 0)
            return QV::MetaData(resource.Length, kind, resource.Data);
    }
    return QV::MetaData(kind);
}

// Photoshop mattes the merged picture of a document with transparency with
// white: each colour is c * a + 255 * (1 - a). The colours as they are
// without the white come back by undoing that; a clear pixel has none.
void UnmatteFromWhite(QV::Page& page)
{
    for (int y = 0; y < page.GetHeight(); ++y) {
        uint8_t* pixel = page.GetRow(y);
        for (int x = 0; x < page.GetWidth(); ++x, pixel += 4) {
            const int alpha = pixel[3];
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(
                    alpha == 0 ? 0 : std::clamp((pixel[c] - 255 + alpha) * 255 / alpha, 0, 255));
        }
    }
}

// One row of PackBits data: n of 0..127 copies n + 1 bytes, -127..-1 repeats
// the next byte 1 - n times, -128 does nothing. A run that passes the end of
// the row is cut there; data that ends early throws.
void UnpackRow(ByteReader& in, uint8_t* row, std::size_t rowBytes)
{
    std::size_t filled = 0;
    while (filled < rowBytes) {
        const auto n = static_cast<int8_t>(in.Byte());
        if (n >= 0) {
            const std::size_t count = static_cast<std::size_t>(n) + 1;
            const std::size_t kept = std::min(count, rowBytes - filled);
            in.Read(row + filled, kept);
            in.Skip(count - kept);
            filled += kept;
        } else if (n != -128) {
            const std::size_t count = std::min<std::size_t>(1 - n, rowBytes - filled);
            std::memset(row + filled, in.Byte(), count);
            filled += count;
        }
    }
}

struct Header {
    uint16_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t depth = 0;
    uint16_t mode = 0;
};

Header ReadHeader(ByteReader& in)
{
    in.Skip(sizeof kPsdSignature);  // checked by the caller
    if (in.Word16BE() != kVersion)
        throw invalid_file("PSD: a version other than 1");
    in.Skip(6);
    Header header;
    header.channels = in.Word16BE();
    header.height = in.Word32BE();
    header.width = in.Word32BE();
    header.depth = in.Word16BE();
    header.mode = in.Word16BE();
    if (header.channels == 0 || header.channels > kMaxChannels)
        throw invalid_file("PSD: the channel count");
    if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide)
        throw invalid_file("PSD: the image size");
    // One bit a sample only in bitmap mode, which has nothing else.
    const bool bitmap = header.mode == ModeBitmap;
    if (bitmap != (header.depth == 1) || (header.depth != 1 && header.depth != 8 && header.depth != 16))
        throw invalid_file("PSD: the depth");
    return header;
}

// Decodes the channels the layout uses, one after another over the whole
// image, into the page (and the black plane of CMYK).
void DecodeChannels(ByteReader& in, const Header& header, const Layout& layout, uint16_t compression,
                    QV::Page& page, CountedByteBuffer* blackPlane, QV::IStatus& status)
{
    const std::size_t width = header.width;
    const std::size_t height = header.height;
    const std::size_t rowBytes = header.depth == 1 ? (width + 7) / 8 : width * header.depth / 8;
    const std::size_t sampleStep = header.depth == 16 ? 2 : 1;
    const int pixelBytes = QV::GetStorageBits(layout.format) / 8;
    CountedByteBuffer row(rowBytes);

    for (int channel = 0; channel < layout.decoded; ++channel) {
        const int target = layout.target[static_cast<std::size_t>(channel)];
        for (std::size_t y = 0; y < height; ++y) {
            ThrowIfCancelled(status);
            if (compression == kCompressionRle)
                UnpackRow(in, row.data(), rowBytes);
            else
                in.Read(row.data(), rowBytes);
            uint8_t* pixels = page.GetRow(static_cast<int>(y));
            if (header.depth == 1) {
                std::memcpy(pixels, row.data(), rowBytes);
            } else if (target == kToPlane) {
                uint8_t* plane = blackPlane->data() + y * width;
                for (std::size_t x = 0; x < width; ++x)
                    plane[x] = row[x * sampleStep];
            } else {
                // Big-endian 16-bit samples: their high byte comes first.
                for (std::size_t x = 0; x < width; ++x)
                    pixels[x * static_cast<std::size_t>(pixelBytes) + static_cast<std::size_t>(target)] =
                        row[x * sampleStep];
            }
        }
    }
}

// L*a*b* as Photoshop stores it (L 0..255 for 0..100, a and b offset by 128)
// to red, green and blue in place.
void ConvertLab(const Header& header, const Layout& layout, QV::Page& page)
{
    const int pixelBytes = QV::GetStorageBits(layout.format) / 8;
    for (int y = 0; y < static_cast<int>(header.height); ++y) {
        uint8_t* pixel = page.GetRow(y);
        for (uint32_t x = 0; x < header.width; ++x, pixel += pixelBytes) {
            int r = 0, g = 0, b = 0;
            QV::LabToRgb((pixel[2] * 100 + 127) / 255, pixel[1] - 128, pixel[0] - 128, r, g, b);
            pixel[0] = static_cast<uint8_t>(b);
            pixel[1] = static_cast<uint8_t>(g);
            pixel[2] = static_cast<uint8_t>(r);
        }
    }
}

// Photoshop stores CMYK inverted (255 is no ink); each colour is 255 less its
// ink and the black ink, at least 0.
void ConvertCmyk(const Header& header, const Layout& layout, QV::Page& page, const CountedByteBuffer& blackPlane)
{
    const int pixelBytes = QV::GetStorageBits(layout.format) / 8;
    const std::size_t width = header.width;
    CountedByteBuffer inks(4 * width);
    CountedByteBuffer colours(3 * width);
    for (int y = 0; y < static_cast<int>(header.height); ++y) {
        uint8_t* pixel = page.GetRow(y);
        const uint8_t* black = blackPlane.data() + static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            const uint8_t* p = pixel + x * static_cast<std::size_t>(pixelBytes);
            inks[4 * x] = static_cast<uint8_t>(255 - p[2]);
            inks[4 * x + 1] = static_cast<uint8_t>(255 - p[1]);
            inks[4 * x + 2] = static_cast<uint8_t>(255 - p[0]);
            inks[4 * x + 3] = static_cast<uint8_t>(255 - black[x]);
        }
        QV::CmykRowToBgr(colours.data(), inks.data(), static_cast<int>(width));
        for (std::size_t x = 0; x < width; ++x)
            std::memcpy(pixel + x * static_cast<std::size_t>(pixelBytes), colours.data() + 3 * x, 3);
    }
}

bool ReadPsd(QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    ByteReader in(stream, "PSD");
    const Header header = ReadHeader(in);
    const Layout layout = LayoutOf(header.mode, header.channels);

    const uint32_t colourDataLength = in.Word32BE();
    if (colourDataLength > in.Remaining())
        throw invalid_file("PSD: the colour mode data");
    const uint64_t colourData = in.Position();
    in.Skip(colourDataLength);

    const uint32_t resourcesLength = in.Word32BE();
    if (resourcesLength > in.Remaining())
        throw invalid_file("PSD: the image resources");
    QV::MetaData iptc(QV::MetaDataIptc);
    QV::MetaData xmp(QV::MetaDataXmp);
    QV::MetaData icc(QV::MetaDataIcc);
    if (resourcesLength > 6) {
        CountedByteBuffer resources(resourcesLength);
        in.Read(resources.data(), resourcesLength);
        if (std::memcmp(resources.data(), kResourceSignature, sizeof kResourceSignature) != 0)
            throw invalid_file("PSD: the image resources");
        iptc = IptcOf(resources.data(), resourcesLength);
        icc = ResourceOf(resources.data(), resourcesLength, kIccResource, QV::MetaDataIcc);
        xmp = ResourceOf(resources.data(), resourcesLength, kXmpResource, QV::MetaDataXmp);
    } else {
        in.Skip(resourcesLength);
    }

    uint32_t layersLength = in.Word32BE();
    const bool layersOfEight = layersLength == 8;
    if (layersOfEight) {
        in.Word32BE();
        layersLength = in.Word32BE();
    }
    // A negative layer count says that the first extra channel is the
    // merged picture's transparency.
    const uint64_t layersStart = in.Position();
    bool mergedAlpha = false;
    if (!layersOfEight && layersLength >= 6) {
        in.Word32BE();  // the layer information's length
        mergedAlpha = static_cast<int16_t>(in.Word16BE()) < 0;
    }
    in.Seek(layersStart);
    in.Skip(layersLength);

    const uint16_t compression = in.Word16BE();
    if (compression != kCompressionRaw && compression != kCompressionRle)
        throw invalid_file("PSD: the compression");
    const uint64_t rowBytes = header.depth == 1 ? (uint64_t{header.width} + 7) / 8
                                                : uint64_t{header.width} * header.depth / 8;
    const uint64_t rows = uint64_t{header.height} * static_cast<uint64_t>(layout.decoded);
    if (compression == kCompressionRle) {
        // The byte counts of every channel's rows, then at least two bytes for
        // each 128 bytes of every row that is decoded.
        const uint64_t counts = 2ull * header.channels * header.height;
        if (counts > in.Remaining() || rows * 2 * ((rowBytes + kLargestRun - 1) / kLargestRun) > in.Remaining() - counts)
            throw invalid_file("PSD: the image data ends early");
        in.Skip(counts);
    } else if (rows * rowBytes > in.Remaining()) {
        throw invalid_file("PSD: the image data ends early");
    }

    QV::CheckPixelBudget(header.width, header.height, sink);
    QV::Image image;
    QV::Page page = image.Create(static_cast<int>(header.width), static_cast<int>(header.height), layout.format);
    if (header.mode == ModeBitmap) {
        // Set bits are black.
        page.GetPalette()[0] = 0xFFFFFF;
        page.GetPalette()[1] = 0;
    }
    if (header.mode != ModeDuotone && colourDataLength >= 3 && QV::IsPalettedFormat(layout.format)) {
        const uint64_t resume = in.Position();
        in.Seek(colourData);
        ReadPalette(in, colourDataLength, page);
        in.Seek(resume);
    }

    std::unique_ptr<CountedByteBuffer> blackPlane;
    if (header.mode == ModeCmyk) {
        // A file without its black channel has no black ink.
        blackPlane = std::make_unique<CountedByteBuffer>(std::size_t{header.width} * header.height);
        std::memset(blackPlane->data(), 255, blackPlane->size());
    }
    DecodeChannels(in, header, layout, compression, page, blackPlane.get(), status);
    if (header.mode == ModeCmyk)
        ConvertCmyk(header, layout, page, *blackPlane);
    else if (header.mode == ModeLab)
        ConvertLab(header, layout, page);
    if (header.mode == ModeRgb && mergedAlpha && layout.format == QV::PixelFormat32Alpha)
        UnmatteFromWhite(page);

    if (!CopyImageToSink(image, sink, status))
        return false;
    sink.SetStatistics(QV::FormatResourceString(kPsdStatisticsText, static_cast<int>(header.width),
                                                static_cast<int>(header.height), QV::GetBitsPerPixel(layout.format),
                                                compression == kCompressionRle ? L" RLE" : L" ",
                                                ModeName(header.mode)));
    sink.SetLoaderName(CLoadPsd::kFormat.Key);
    QV::ImageProperties properties;
    properties.OriginalImageSize = SIZE{static_cast<LONG>(header.width), static_cast<LONG>(header.height)};
    properties.OriginalBpp = layout.format;
    properties.Orientation = 1;
    sink.SetProperties(properties);
    sink.SetDescription(iptc, xmp);
    if (!icc.Data.IsEmpty())
        sink.SetMetaData(icc);
    return true;
}

} // namespace

bool CLoadPsd::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    // Bytes without the signature are another format's.
    uint8_t signature[sizeof kPsdSignature] = {};
    if (PeekStreamBytes(stream, signature, sizeof signature) != sizeof signature ||
        std::memcmp(signature, kPsdSignature, sizeof signature) != 0)
        return false;
    try {
        return ReadPsd(stream, sink, status);
    } catch (const load_cancelled&) {
        ReportCancelled(status);
        return false;
    }
}

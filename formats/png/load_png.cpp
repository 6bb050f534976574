#include "formats/png/load_png.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "base/referenced.h"
#include "base/stream_blob.h"
#include "base/text_format.h"
#include "formats/exif_quick_reader.h"
#include "formats/iptc_records.h"
#include "formats/loader_texts.h"
#include "formats/photoshop_resources.h"
#include "formats/png/png_codec.h"
#include "formats/property_server_iptc.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/pixel_budget.h"
#include "platform/win_types.h"

namespace {

using QV::PixelFormat;

// The published convention for XMP in PNG: an iTXt chunk under this keyword.
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";
// PNG has no chunk of its own for IPTC records: ImageMagick and exiftool keep
// them as a "raw profile", hex text in a compressed text chunk under this keyword.
constexpr char kIptcProfileKeyword[] = "Raw profile type iptc";
// The profile's name line and the hex digits on each of its lines, as exiftool writes them.
constexpr char kIptcProfileName[] = "IPTC profile";
constexpr std::size_t kRawProfileLineDigits = 72;
constexpr UINT kInterlacedStatisticsId = 449;  // "%dx%dx%d Interlaced (%d) PNG Image"
constexpr UINT kStatisticsId = 450;            // "%dx%dx%d PNG Image"
// Deflate turns one byte into at most 1032: a file cannot hold an image whose
// rows need more than that many times its size, so such a header is refused
// before anything is allocated for it.
constexpr uint64_t kDeflateMostExpansion = 1032;
constexpr char kExifHeader[] = "Exif\0";  // with its terminator, the six bytes "Exif", 0, 0
constexpr std::size_t kExifHeaderBytes = 6;
// How much compressed image data libpng reads and inflates at once.
constexpr std::size_t kIdatReadBytes = 65536;

// The bytes the file's decompressed rows need at least: a filter byte and
// the packed pixels of every row.
uint64_t StoredRowBytes(png_uint_32 width, png_uint_32 height, int bitsPerPixel)
{
    return uint64_t{height} * (1 + (uint64_t{width} * static_cast<uint64_t>(bitsPerPixel) + 7) / 8);
}

void CheckSizeAgainstStream(QV::IStreamIn& stream, png_uint_32 width, png_uint_32 height, int bitsPerPixel)
{
    ULONGLONG size = 0;
    stream.GetSize(size);
    if (width > static_cast<png_uint_32>(INT32_MAX) || height > static_cast<png_uint_32>(INT32_MAX) ||
        (size > 0 && StoredRowBytes(width, height, bitsPerPixel) > kDeflateMostExpansion * size))
        throw QV::invalid_file("PNG: the image is larger than the file's data can hold");
}

// The XMP of the last text chunk under the XMP keyword; an entry without
// data when there is none.
QV::MetaData FindXmp(png_const_textp texts, int count)
{
    QV::MetaData xmp(QV::MetaDataXmp);
    for (int i = 0; i < count; ++i) {
        if (texts[i].key == nullptr || std::strcmp(texts[i].key, kXmpKeyword) != 0)
            continue;
        const std::size_t length = std::max(texts[i].text_length, texts[i].itxt_length);
        if (length > 0 && texts[i].text != nullptr)
            xmp = QV::MetaData(length, QV::MetaDataXmp, texts[i].text);
    }
    return xmp;
}

// EXIF as the program keeps it: the "Exif" header of a JPEG segment before
// the TIFF structure that an eXIf chunk holds alone. Some writers put the
// header into the chunk too; it is not doubled.
QV::MetaData ExifFromChunk(png_const_bytep data, png_uint_32 length)
{
    if (data == nullptr || length == 0)
        return QV::MetaData(QV::MetaDataExif);
    if (length >= kExifHeaderBytes && std::memcmp(data, kExifHeader, kExifHeaderBytes) == 0)
        return QV::MetaData(length, QV::MetaDataExif, data);
    std::vector<uint8_t> block(kExifHeader, kExifHeader + kExifHeaderBytes);
    block.insert(block.end(), data, data + length);
    return QV::MetaData(block.size(), QV::MetaDataExif, block.data());
}

// The image's EXIF block as an eXIf chunk holds it: the TIFF structure
// without the "Exif" header, its pixel size and orientation those of the
// pixels written. Empty when the image has none.
std::vector<uint8_t> ExifForChunk(const QV::Image& image, int width, int height)
{
    const QV::MetaData exif = image.GetMetaData(QV::MetaDataExif);
    if (exif.Data.Size() <= kExifHeaderBytes ||
        std::memcmp(exif.Data.Data(), kExifHeader, kExifHeaderBytes) != 0)
        return {};
    std::vector<uint8_t> block(exif.Data.Data(), exif.Data.Data() + exif.Data.Size());
    QV::UpdateExifDimensions(block.data(), block.size(), width, height, image.Properties.Orientation);
    block.erase(block.begin(), block.begin() + kExifHeaderBytes);
    return block;
}

// The bytes of a raw profile's text: a line feed, the profile's name, a line
// of its length in bytes, then its bytes as hex digits over any number of
// lines. Nothing when the text is not one or holds fewer digits than it says.
std::vector<uint8_t> ReadRawProfile(std::string_view text)
{
    if (text.empty() || text.front() != '\n')
        return {};
    const std::size_t nameEnd = text.find('\n', 1);
    if (nameEnd == std::string_view::npos)
        return {};
    std::size_t at = nameEnd + 1;
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::size_t length = 0;
    const std::size_t digitsStart = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digitsStart < 10)
        length = length * 10 + static_cast<std::size_t>(text[at++] - '0');
    // Two hex digits a byte: a length the text cannot hold allocates nothing.
    if (at == digitsStart || length == 0 || length > text.size() / 2)
        return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    int high = -1;
    for (; at < text.size() && bytes.size() < length; ++at) {
        const char c = text[at];
        int value = -1;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else if (c == '\n' || c == '\r' || c == ' ')
            continue;
        else
            return {};
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (bytes.size() < length)
        return {};
    return bytes;
}

// The IPTC records of the last raw IPTC profile: the records themselves, or
// (as exiftool writes them) inside a Photoshop resource block. An entry
// without data when there is none.
QV::MetaData FindIptc(png_const_textp texts, int count)
{
    QV::MetaData iptc(QV::MetaDataIptc);
    for (int i = 0; i < count; ++i) {
        if (texts[i].key == nullptr || texts[i].text == nullptr ||
            std::strcmp(texts[i].key, kIptcProfileKeyword) != 0)
            continue;
        const std::size_t length = texts[i].compression == PNG_ITXT_COMPRESSION_NONE ||
                                           texts[i].compression == PNG_ITXT_COMPRESSION_zTXt
                                       ? texts[i].itxt_length
                                       : texts[i].text_length;
        const std::vector<uint8_t> profile = ReadRawProfile(std::string_view(texts[i].text, length));
        if (profile.empty())
            continue;
        if (profile.front() == QV::kIptcDatasetMarker)
            iptc = QV::MetaData(profile.size(), QV::MetaDataIptc, profile.data());
        else if (QV::MetaData found = QV::FindIptcResource(profile.data(), profile.size()); !found.Data.IsEmpty())
            iptc = found;
    }
    return iptc;
}

// The image's IPTC records as a raw profile's text: in a Photoshop resource
// block, as exiftool writes them, so that every reader of either kind takes them.
std::string IptcProfileText(const QV::Image& image)
{
    const QV::MetaData iptc = image.GetMetaData(QV::MetaDataIptc);
    if (iptc.Data.IsEmpty())
        return {};
    const std::vector<uint8_t> block = QV::MakeIptcResource(iptc.Data.Data(), iptc.Data.Size());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = std::string("\n") + kIptcProfileName + "\n";
    const std::string length = std::to_string(block.size());
    text += std::string(length.size() < 8 ? 8 - length.size() : 0, ' ') + length + "\n";
    for (std::size_t i = 0; i < block.size(); ++i) {
        text += kDigits[block[i] >> 4];
        text += kDigits[block[i] & 0xF];
        if ((i + 1) % (kRawProfileLineDigits / 2) == 0 || i + 1 == block.size())
            text += '\n';
    }
    return text;
}

// The XMP to write: the packet takes the IPTC properties it does not hold
// already, for the readers of PNG that look at XMP alone.
QV::MetaData XmpWithIptc(const QV::Image& image)
{
    const QV::MetaData xmp = image.GetMetaData(QV::MetaDataXmp);
    const QV::MetaData iptc = image.GetMetaData(QV::MetaDataIptc);
    if (iptc.Data.IsEmpty())
        return xmp;
    CPropertyServerIPTC server(iptc, xmp);
    server.CopyIptcIntoXmp();
    return server.GetXmpMetaData();
}

// The chunks a re-write keeps, copied from the file's reader to the writer in
// the order they are set; the file's text and tIME chunks are left behind.
// libpng's getters do not fail; the setters run under the writer's guard.
void CopyChunksBeforeText(png_structp in, png_infop inInfo, png_structp out, png_infop outInfo)
{
    if (png_get_valid(in, inInfo, PNG_INFO_cHRM)) {
        png_fixed_point white[2], red[2], green[2], blue[2];
        png_get_cHRM_fixed(in, inInfo, &white[0], &white[1], &red[0], &red[1], &green[0], &green[1], &blue[0],
                           &blue[1]);
        png_set_cHRM_fixed(out, outInfo, white[0], white[1], red[0], red[1], green[0], green[1], blue[0], blue[1]);
    }
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(in, inInfo, &gamma))
        png_set_gAMA_fixed(out, outInfo, gamma);
}

void CopyChunksAfterText(png_structp in, png_infop inInfo, png_structp out, png_infop outInfo)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(in, inInfo, &name, &compression, &profile, &profileLength))
        png_set_iCCP(out, outInfo, name, compression, profile, profileLength);
    int intent = 0;
    if (png_get_sRGB(in, inInfo, &intent))
        png_set_sRGB(out, outInfo, intent);
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (png_get_PLTE(in, inInfo, &palette, &paletteCount))
        png_set_PLTE(out, outInfo, palette, paletteCount);
    png_color_16p background = nullptr;
    if (png_get_bKGD(in, inInfo, &background))
        png_set_bKGD(out, outInfo, background);
    png_uint_16p histogram = nullptr;
    if (png_get_hIST(in, inInfo, &histogram))
        png_set_hIST(out, outInfo, histogram);
    png_int_32 offsetX = 0;
    png_int_32 offsetY = 0;
    int unit = 0;
    if (png_get_oFFs(in, inInfo, &offsetX, &offsetY, &unit))
        png_set_oFFs(out, outInfo, offsetX, offsetY, unit);
    png_charp purpose = nullptr;
    png_int_32 limits[2] = {};
    int equation = 0;
    int parameterCount = 0;
    png_charp units = nullptr;
    png_charpp parameters = nullptr;
    if (png_get_pCAL(in, inInfo, &purpose, &limits[0], &limits[1], &equation, &parameterCount, &units, &parameters))
        png_set_pCAL(out, outInfo, purpose, limits[0], limits[1], equation, parameterCount, units, parameters);
    png_uint_32 resolutionX = 0;
    png_uint_32 resolutionY = 0;
    if (png_get_pHYs(in, inInfo, &resolutionX, &resolutionY, &unit))
        png_set_pHYs(out, outInfo, resolutionX, resolutionY, unit);
    png_color_8p significantBits = nullptr;
    if (png_get_sBIT(in, inInfo, &significantBits))
        png_set_sBIT(out, outInfo, significantBits);
    png_charp scaleWidth = nullptr;
    png_charp scaleHeight = nullptr;
    if (png_get_sCAL_s(in, inInfo, &unit, &scaleWidth, &scaleHeight))
        png_set_sCAL_s(out, outInfo, unit, scaleWidth, scaleHeight);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p transparent = nullptr;
    if (png_get_tRNS(in, inInfo, &alphas, &alphaCount, &transparent))
        png_set_tRNS(out, outInfo, alphas, alphaCount, transparent);
    // Chunks libpng reads as its own though an older copy list did not name
    // them: dropping them would lose the EXIF block and suggested palettes.
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(in, inInfo, &exifLength, &exif))
        png_set_eXIf_1(out, outInfo, exifLength, exif);
    png_sPLT_tp suggested = nullptr;
    if (const int count = png_get_sPLT(in, inInfo, &suggested); count > 0)
        png_set_sPLT(out, outInfo, suggested, count);
}

// Unknown chunks keep the position the reader found them at (after the
// header, after the palette, after the image data); the writer puts only those
// that are safe to copy.
void CopyUnknownChunks(png_structp in, png_infop inInfo, png_structp out, png_infop outInfo)
{
    png_unknown_chunkp chunks = nullptr;
    if (const int count = png_get_unknown_chunks(in, inInfo, &chunks); count > 0)
        png_set_unknown_chunks(out, outInfo, chunks, count);
}

// What follows the image data in the file and libpng keeps apart.
void CopyChunksAfterImage(png_structp in, png_infop endInfo, png_structp out, png_infop outInfo)
{
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (!png_get_valid(out, outInfo, PNG_INFO_eXIf) && png_get_eXIf_1(in, endInfo, &exifLength, &exif))
        png_set_eXIf_1(out, outInfo, exifLength, exif);
    CopyUnknownChunks(in, endInfo, out, outInfo);
}

// The text chunks the program writes: the XMP packet (an iTXt chunk without
// compression, language or translated keyword) and the IPTC records (a
// compressed text chunk of their raw profile).
struct DescriptionChunks {
    DescriptionChunks(const QV::MetaData& xmp, std::string iptcProfile) : iptcText(std::move(iptcProfile))
    {
        if (!xmp.Data.IsEmpty()) {
            xmpText.assign(reinterpret_cast<const char*>(xmp.Data.Data()), xmp.Data.Size());
            png_text& chunk = chunks.emplace_back();
            chunk.compression = PNG_ITXT_COMPRESSION_NONE;
            chunk.key = const_cast<char*>(kXmpKeyword);
            chunk.text = xmpText.data();
            chunk.itxt_length = xmpText.size();
        }
        if (!iptcText.empty()) {
            png_text& chunk = chunks.emplace_back();
            chunk.compression = PNG_TEXT_COMPRESSION_zTXt;
            chunk.key = const_cast<char*>(kIptcProfileKeyword);
            chunk.text = iptcText.data();
            chunk.text_length = iptcText.size();
        }
    }
    // Of the image about to be written (nothing for an image without pages).
    explicit DescriptionChunks(const QV::Image& image)
        : DescriptionChunks(image.Pages.empty() ? QV::MetaData(QV::MetaDataXmp) : XmpWithIptc(image),
                            image.Pages.empty() ? std::string() : IptcProfileText(image))
    {
    }
    DescriptionChunks(const DescriptionChunks&) = delete;
    DescriptionChunks& operator=(const DescriptionChunks&) = delete;

    void SetInto(png_structp png, png_infop info)
    {
        if (!chunks.empty())
            png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
    }

    std::string xmpText;
    std::string iptcText;
    std::vector<png_text> chunks;
};

// A tRNS chunk that leaves every palette entry opaque (as the writer puts
// one beside every palette) changes nothing.
bool HasTransparentEntry(png_structp png, png_infop info)
{
    png_bytep alphas = nullptr;
    int count = 0;
    if (!png_get_tRNS(png, info, &alphas, &count, nullptr) || alphas == nullptr)
        return false;
    return std::any_of(alphas, alphas + count, [](png_byte alpha) { return alpha != 255; });
}

// The palette of a grey page of 1, 2 or 4 bits: its few levels spread from
// black to white, so that the highest is white and not nearly black.
std::array<uint32_t, 256> GreyLevels(int bitDepth)
{
    std::array<uint32_t, 256> palette{};
    const int levels = 1 << bitDepth;
    for (int i = 0; i < levels; ++i)
        palette[i] = static_cast<uint32_t>(i * 255 / (levels - 1)) * 0x010101u;
    return palette;
}

// The bit depth of a palette page's format.
int PaletteBitDepth(PixelFormat format)
{
    switch (format) {
    case QV::PixelFormat1: return 1;
    case QV::PixelFormat2: return 2;
    case QV::PixelFormat4: return 4;
    default: return 8;
    }
}

// How a page written back in place of a grey file is written: grey while
// every pixel is (a palette of greys, say, which an 8- or 16-bit grey file
// reads into), with its alpha beside; packed at the file's own depth below 8
// bits where the page still holds the levels as they were read.
enum class GreyWrite { None, Packed, Levels, LevelsWithAlpha };

bool IsGreyPixel(uint32_t pixel)
{
    return (pixel & 0xFF) == (pixel >> 8 & 0xFF) && (pixel & 0xFF) == (pixel >> 16 & 0xFF);
}

GreyWrite GreyWriteOf(const QV::SourceEncoding& source, const QV::Page& page, QV::IImageSurfaceLock& lock)
{
    const PixelFormat format = page.GetFormat();
    if (source.Components != 1 || source.Paletted || format == QV::PixelFormat8Alpha ||
        format == QV::PixelFormat555 || format == QV::PixelFormat565)
        return GreyWrite::None;
    if (QV::IsPalettedFormat(format)) {
        // A palette's top byte may hold a transparency, which grey has no place for.
        const uint32_t* palette = page.GetPalette();
        if (std::any_of(palette, palette + page.GetPaletteSize(), [](uint32_t entry) { return entry >> 24 != 0; }))
            return GreyWrite::None;
        const int depth = PaletteBitDepth(format);
        if (depth < 8 && source.BitsPerSample == depth) {
            const std::array<uint32_t, 256> levels = GreyLevels(depth);
            if (std::equal(palette, palette + (1 << depth), levels.begin()))
                return GreyWrite::Packed;
        }
    }
    const bool alpha = format == QV::PixelFormat32Alpha;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(page.GetWidth()));
    for (int y = 0; y < page.GetHeight(); ++y) {
        if (alpha)
            lock.GetLine(pixels.data(), y, 0, page.GetWidth());
        else
            lock.RenderLine(pixels.data(), y, 0, page.GetWidth());
        if (!std::all_of(pixels.begin(), pixels.end(), IsGreyPixel))
            return GreyWrite::None;
    }
    return alpha ? GreyWrite::LevelsWithAlpha : GreyWrite::Levels;
}

} // namespace

bool CLoadPng::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    // A stream that does not start as a PNG is another format's: false. A
    // PNG that breaks before its page is an invalid file, with libpng's text.
    png_byte signature[8] = {};
    if (PeekStreamBytes(stream, signature, sizeof signature) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return false;
    bool pageMade = false;
    std::wstring statistics;
    try {
        QV::PngRead reader(stream);
        png_structp png = reader.Png();
        png_infop info = reader.Info();
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int bitDepth = 0;
        int colorType = 0;
        int interlace = 0;
        int channels = 0;
        reader.Call([&] {
            // Every chunk's CRC is still checked, the IDAT data's included, so
            // the zlib stream's own checksum over the inflated rows adds
            // nothing but time. Compressed data is taken in larger pieces.
            png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
            png_set_compression_buffer_size(png, kIdatReadBytes);
            png_read_info(png, info);
            png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
            channels = png_get_channels(png, info);
        });
        const int fileBits = channels * bitDepth;
        const bool interlaced = interlace != PNG_INTERLACE_NONE;
        CheckSizeAgainstStream(stream, width, height, fileBits);
        // Before the page and the rows an interlaced image keeps until its last pass.
        QV::CheckPixelBudget(width, height, sink);
        // Palette transparency gives 8-bit indices with alpha in the palette;
        // grey with alpha, which has no page format of its own, becomes 32-bit
        // colour with alpha.
        const bool paletteAlpha = colorType == PNG_COLOR_TYPE_PALETTE && HasTransparentEntry(png, info);
        // A grey or colour image whose tRNS chunk names its transparent
        // value: that value becomes clear alpha, in 32-bit colour.
        const bool keyAlpha = (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB) &&
                              png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        const bool alpha =
            colorType == PNG_COLOR_TYPE_RGB_ALPHA || colorType == PNG_COLOR_TYPE_GRAY_ALPHA || keyAlpha;
        int passes = 1;
        reader.Call([&] {
            if (keyAlpha)
                png_set_tRNS_to_alpha(png);
            if (bitDepth == 16)
                png_set_strip_16(png);
            png_set_bgr(png);
            passes = png_set_interlace_handling(png);
            if (paletteAlpha)
                png_set_packing(png);
            if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || (keyAlpha && colorType == PNG_COLOR_TYPE_GRAY))
                png_set_gray_to_rgb(png);
        });

        const auto w = static_cast<int>(width);
        const auto h = static_cast<int>(height);
        statistics = interlaced ? QV::FormatResourceString(kInterlacedStatisticsId, w, h, fileBits, passes)
                                : QV::FormatResourceString(kStatisticsId, w, h, fileBits);
        sink.SetStatistics(statistics);
        sink.SetLoaderName(kFormat.Key);
        std::size_t rowBytes = 0;
        reader.Call([&] {
            png_read_update_info(png, info);
            rowBytes = png_get_rowbytes(png, info);
        });

        PixelFormat format = QV::GetPixelFormatFromBits(bitDepth == 16 ? fileBits / 2 : fileBits);
        if (paletteAlpha)
            format = QV::PixelFormat8Alpha;
        else if (alpha)
            format = QV::PixelFormat32Alpha;
        const RECT rect{0, 0, w, h};
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            std::array<uint32_t, 256> palette{};
            png_colorp entries = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &entries, &count)) {
                count = std::min({count, 1 << std::min(bitDepth, 8), 256});
                for (int i = 0; i < count; ++i)
                    palette[i] = uint32_t{entries[i].blue} | uint32_t{entries[i].green} << 8 |
                                 uint32_t{entries[i].red} << 16;
            }
            if (paletteAlpha) {
                // Entries beyond the tRNS values are opaque.
                png_bytep alphas = nullptr;
                int alphaCount = 0;
                png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
                for (int i = 0; i < 256; ++i)
                    palette[i] |= uint32_t{i < alphaCount ? alphas[i] : png_byte{255}} << 24;
            }
            sink.CreatePage(rect, format, !interlaced);
            pageMade = true;
            sink.SetPalette(palette.data());
        } else {
            sink.CreatePage(rect, format, !interlaced);
            pageMade = true;
            if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8 && !keyAlpha)
                sink.SetPalette(GreyLevels(bitDepth).data());
        }

        // The colour profile and the EXIF block that stand before the image
        // data; the EXIF block gives the orientation and the camera values.
        png_charp profileName = nullptr;
        int profileCompression = 0;
        png_bytep profile = nullptr;
        png_uint_32 profileLength = 0;
        if (png_get_iCCP(png, info, &profileName, &profileCompression, &profile, &profileLength) && profileLength > 0)
            sink.SetMetaData(QV::MetaData(profileLength, QV::MetaDataIcc, profile));

        QV::ImageProperties properties;
        png_uint_32 resolutionX = 0;
        png_uint_32 resolutionY = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &resolutionX, &resolutionY, &unit) && unit == PNG_RESOLUTION_METER) {
            properties.XPelsPerMeter = static_cast<int32_t>(std::min<png_uint_32>(resolutionX, INT32_MAX));
            properties.YPelsPerMeter = static_cast<int32_t>(std::min<png_uint_32>(resolutionY, INT32_MAX));
        }
        properties.OriginalImageSize = SIZE{w, h};
        properties.OriginalBpp = format;
        png_uint_32 exifLength = 0;
        png_bytep exifData = nullptr;
        const bool exifFirst = png_get_eXIf_1(png, info, &exifLength, &exifData) != 0;
        if (exifFirst) {
            const QV::MetaData exif = ExifFromChunk(exifData, exifLength);
            QV::ReadExifProperties(exif.Data.Data(), exif.Data.Size(), properties);
            sink.SetMetaData(exif);
        }

        // libpng fills in only the pixels of each pass, so an interlaced image
        // keeps all its rows until the last pass has completed them: in the
        // page itself when the sink holds one (rows decoded straight into it,
        // which starts as zeros like a buffer of our own), else in a buffer.
        const auto pageStride = static_cast<std::size_t>(QV::CalcStride(format, w));
        const bool inPlace = rowBytes <= pageStride && h > 0 && sink.GetLineBuffer(0) != nullptr;
        const std::size_t stride = std::max(rowBytes, pageStride);
        QV::CountedBytes rows;
        if (!inPlace)
            rows = QV::AllocZeroed(interlaced ? stride * height : stride);
        const int total = passes * h;
        int done = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < h; ++y) {
                uint8_t* row = inPlace ? sink.GetLineBuffer(y)
                                       : rows.get() + (interlaced ? stride * static_cast<std::size_t>(y) : 0);
                reader.Call([&] { png_read_row(png, row, nullptr); });
                sink.SetLine(y, row);
                ++done;
                if (status.IsCancelled()) {
                    ReportCancelled(status);
                    return false;
                }
                status.Progress(done, total);
            }
        }
        sink.SetProperties(properties);
        sink.Finish();

        png_textp texts = nullptr;
        int textCount = 0;
        reader.Call([&] {
            png_read_end(png, info);
            textCount = png_get_text(png, info, &texts, nullptr);
        });
        // An EXIF block after the image data comes too late to turn the image,
        // but it is kept.
        if (!exifFirst && png_get_eXIf_1(png, info, &exifLength, &exifData))
            sink.SetMetaData(ExifFromChunk(exifData, exifLength));
        sink.SetDescription(FindIptc(texts, textCount), FindXmp(texts, textCount));
        sink.SetMetaDataFromStream(stream, QV::MetaDataPngFile);
        if (!reader.CrcWarning().empty())
            sink.SetStatistics(DamagedStatistics(statistics, reader.CrcWarning()));
        return true;
    } catch (const QV::invalid_file&) {
        throw;  // a size refused before the page, with its own text
    } catch (const std::exception& error) {
        // The page stays with the rows it received before the data broke off,
        // and its statistics say that the file is damaged.
        if (pageMade) {
            sink.SetStatistics(DamagedStatistics(statistics, error.what()));
            return true;
        }
        throw QV::invalid_file(std::string("PNG: ") + error.what());
    }
}

QV::MetaDataDate CLoadPng::ReadDateTaken(QV::IStreamIn& stream, FILETIME& taken)
{
    png_byte signature[8] = {};
    if (PeekStreamBytes(stream, signature, sizeof signature) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return QV::MetaDataDate::OtherFormat;
    QV::ImageProperties properties;
    try {
        QV::PngRead reader(stream);
        png_structp png = reader.Png();
        png_infop info = reader.Info();
        png_uint_32 exifLength = 0;
        png_bytep exifData = nullptr;
        bool exifFirst = false;
        // The chunks up to the first image data chunk.
        reader.Call([&] {
            png_read_info(png, info);
            exifFirst = png_get_eXIf_1(png, info, &exifLength, &exifData) != 0;
        });
        if (exifFirst) {
            const QV::MetaData exif = ExifFromChunk(exifData, exifLength);
            QV::ReadExifProperties(exif.Data.Data(), exif.Data.Size(), properties);
        }
    } catch (const QV::invalid_file&) {
        throw;
    } catch (const std::exception& error) {
        throw QV::invalid_file(std::string("PNG: ") + error.what());
    }
    if (properties.DateTaken.dwLowDateTime == 0 && properties.DateTaken.dwHighDateTime == 0)
        return QV::MetaDataDate::Absent;
    taken = properties.DateTaken;
    return QV::MetaDataDate::Found;
}

std::optional<QV::SourceEncoding> CLoadPng::ReadEncoding(QV::IStreamIn& stream)
{
    png_byte signature[8] = {};
    if (PeekStreamBytes(stream, signature, sizeof signature) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return std::nullopt;
    try {
        QV::PngRead reader(stream);
        QV::SourceEncoding encoding;
        encoding.Format = kFormat.Key;
        reader.Call([&] {
            png_read_info(reader.Png(), reader.Info());
            encoding.BitsPerSample = png_get_bit_depth(reader.Png(), reader.Info());
            const int colourType = png_get_color_type(reader.Png(), reader.Info());
            encoding.Paletted = colourType == PNG_COLOR_TYPE_PALETTE;
            encoding.Components = encoding.Paletted ? 0 : (colourType & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
        });
        return encoding;
    } catch (const std::runtime_error&) {
        // libpng refused the header: nothing is known of the file.
        return std::nullopt;
    }
}

bool CLoadPng::Write(const std::wstring&, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status)
{
    status.SetStatusText(QV::FormatResourceString(QV::kEncodingTextId, GetTitle()));
    // A kept file changed or gone since it was read is not rewritten: the
    // pixels, which are still the image's, are encoded instead.
    if (image.HasMetaData(QV::MetaDataPngFile) && image.GetMetaData(QV::MetaDataPngFile).IsReadable())
        return Rewrite(image, stream);
    if (image.Pages.empty())
        return false;
    const QV::Page page = image.GetFirstPage();
    const PixelFormat format = page.GetFormat();
    const int width = page.GetWidth();
    const int height = page.GetHeight();
    const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
    if (!lock || width <= 0 || height <= 0)
        return false;

    // A picture written back in place of a file keeps its depth (a 16-bit
    // file's samples are the page's 8-bit ones, widened) and stays grey
    // where the file was and the picture still is.
    const QV::SourceEncoding* source = WritingAs(kFormat.Key);
    const GreyWrite grey = source != nullptr ? GreyWriteOf(*source, page, *lock) : GreyWrite::None;
    const bool paletted = QV::IsPalettedFormat(format) && grey == GreyWrite::None;
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    if (paletted) {
        const uint32_t* palette = page.GetPalette();
        for (int i = 0; i < page.GetPaletteSize(); ++i) {
            const uint32_t entry = palette[i];
            colours.push_back(png_color{static_cast<png_byte>(entry >> 16), static_cast<png_byte>(entry >> 8),
                                        static_cast<png_byte>(entry)});
            // Format 4 keeps alpha in the top byte; the other palettes may keep
            // a transparency there, 0 for opaque.
            const auto top = static_cast<png_byte>(entry >> 24);
            alphas.push_back(format == QV::PixelFormat8Alpha ? top : static_cast<png_byte>(255 - top));
        }
    }
    const int colourType = grey == GreyWrite::LevelsWithAlpha    ? PNG_COLOR_TYPE_GRAY_ALPHA
                           : grey != GreyWrite::None             ? PNG_COLOR_TYPE_GRAY
                           : paletted                            ? PNG_COLOR_TYPE_PALETTE
                           : format == QV::PixelFormat32Alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                                                : PNG_COLOR_TYPE_RGB;
    const bool packed = paletted || grey == GreyWrite::Packed;
    const bool wide = !packed && source != nullptr && source->BitsPerSample == 16;
    const int bitDepth = packed ? PaletteBitDepth(format) : wide ? 16 : 8;
    const int32_t resolutionX = image.Properties.XPelsPerMeter;
    const int32_t resolutionY = image.Properties.YPelsPerMeter;

    const QV::MetaData profile = image.GetMetaData(QV::MetaDataIcc);
    std::vector<uint8_t> exif = ExifForChunk(image, width, height);

    QV::PngWrite writer(stream);
    png_structp png = writer.Png();
    png_infop info = writer.Info();
    writer.Call([&] {
        // A profile libpng finds fault with is left out with a warning; it
        // never fails the save.
        png_set_benign_errors(png, 1);
        png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        if (!exif.empty() && exif.size() <= UINT32_MAX)
            png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
        if (resolutionX > 0 && resolutionY > 0)
            png_set_pHYs(png, info, static_cast<png_uint_32>(resolutionX), static_cast<png_uint_32>(resolutionY),
                         PNG_RESOLUTION_METER);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                     colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The profile is checked against the colour type, so it comes after
        // the header.
        if (!profile.Data.IsEmpty() && profile.Data.Size() <= UINT32_MAX)
            png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, profile.Data.Data(),
                         static_cast<png_uint_32>(profile.Data.Size()));
        if (paletted) {
            png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else if ((colourType & PNG_COLOR_MASK_COLOR) != 0) {
            png_set_bgr(png);
        }
        png_write_info(png, info);
    });

    const std::size_t rowBytes = static_cast<std::size_t>(page.GetStride());
    const std::size_t channels = grey == GreyWrite::Levels             ? 1
                                 : grey == GreyWrite::LevelsWithAlpha  ? 2
                                 : format == QV::PixelFormat32Alpha ? 4
                                                                      : 3;
    const QV::CountedBytes row = QV::AllocZeroed(std::max(rowBytes, 4 * static_cast<std::size_t>(width)));
    const QV::CountedBytes wideRow = QV::AllocZeroed(wide ? 2 * channels * static_cast<std::size_t>(width) : 1);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        if (grey == GreyWrite::Levels || grey == GreyWrite::LevelsWithAlpha) {
            // Every pixel is grey: its blue byte is its level.
            if (grey == GreyWrite::Levels)
                lock->RenderLine(pixels.data(), y, 0, width);
            else
                lock->GetLine(pixels.data(), y, 0, width);
            uint8_t* target = row.get();
            for (const uint32_t pixel : pixels) {
                *target++ = static_cast<uint8_t>(pixel);
                if (grey == GreyWrite::LevelsWithAlpha)
                    *target++ = static_cast<uint8_t>(pixel >> 24);
            }
        } else if (format == QV::PixelFormat32Alpha) {
            lock->GetLine(pixels.data(), y, 0, width);
            std::memcpy(row.get(), pixels.data(), 4 * pixels.size());
        } else if (packed || format == QV::PixelFormat24) {
            std::memcpy(row.get(), page.GetRow(y), rowBytes);
        } else {
            lock->RenderLine(pixels.data(), y, 0, width);
            uint8_t* target = row.get();
            for (const uint32_t pixel : pixels) {
                *target++ = static_cast<uint8_t>(pixel);
                *target++ = static_cast<uint8_t>(pixel >> 8);
                *target++ = static_cast<uint8_t>(pixel >> 16);
            }
        }
        uint8_t* data = row.get();
        if (wide) {
            // v becomes v * 257, big-endian: its byte twice.
            uint8_t* target = wideRow.get();
            for (std::size_t i = 0; i < channels * static_cast<std::size_t>(width); ++i) {
                *target++ = data[i];
                *target++ = data[i];
            }
            data = wideRow.get();
        }
        writer.Call([&] { png_write_row(png, data); });
        if (status.IsCancelled()) {
            ReportCancelled(status);
            return false;
        }
        status.Progress(y, height);
    }

    DescriptionChunks description(image);
    writer.Call([&] {
        description.SetInto(png, info);
        png_write_end(png, info);
    });
    return true;
}

bool CLoadPng::Rewrite(const QV::Image& image, QV::IStreamOut& stream)
{
    const QV::Blob kept = image.GetMetaData(QV::MetaDataPngFile).ReadBytes();
    QV::StreamConstBlob source(kept);
    QV::PngRead reader(source);
    QV::PngWrite writer(stream);
    png_structp in = reader.Png();
    png_infop inInfo = reader.Info();
    png_infop endInfo = reader.EndInfo();
    png_structp out = writer.Png();
    png_infop outInfo = writer.Info();

    // A colour profile libpng finds fault with is copied as it stands: its
    // complaints are warnings, never a failed save.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    int compression = 0;
    int filter = 0;
    reader.Call([&] {
        png_set_keep_unknown_chunks(in, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        png_set_benign_errors(in, 1);
        png_set_option(in, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        png_read_info(in, inInfo);
        png_get_IHDR(in, inInfo, &width, &height, &bitDepth, &colourType, &interlace, &compression, &filter);
    });
    DescriptionChunks description(image);
    writer.Call([&] {
        png_set_benign_errors(out, 1);
        png_set_option(out, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        png_set_IHDR(out, outInfo, width, height, bitDepth, colourType, interlace, compression, filter);
        CopyChunksBeforeText(in, inInfo, out, outInfo);
        description.SetInto(out, outInfo);
        CopyChunksAfterText(in, inInfo, out, outInfo);
        CopyUnknownChunks(in, inInfo, out, outInfo);
        png_write_info(out, outInfo);
    });

    int passes = 1;
    std::size_t rowBytes = 0;
    reader.Call([&] {
        passes = png_set_interlace_handling(in);
        png_read_update_info(in, inInfo);
        rowBytes = png_get_rowbytes(in, inInfo);
    });
    writer.Call([&] { png_set_interlace_handling(out); });
    const QV::CountedBytes row = QV::AllocZeroed(rowBytes);
    uint8_t* data = row.get();
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            reader.Call([&] { png_read_row(in, data, nullptr); });
            writer.Call([&] { png_write_row(out, data); });
        }
    }
    reader.Call([&] { png_read_end(in, endInfo); });
    writer.Call([&] {
        CopyChunksAfterImage(in, endInfo, out, outInfo);
        png_write_end(out, outInfo);
    });
    return true;
}

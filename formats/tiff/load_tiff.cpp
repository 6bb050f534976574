#include "formats/tiff/load_tiff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/referenced.h"
#include "base/stream_blob.h"
#include "base/text_format.h"
#include "formats/exif_quick_reader.h"
#include "formats/iptc_records.h"
#include "formats/photoshop_resources.h"
#include "formats/tiff/tiff_client.h"
#include "formats/tiff/tiff_exif.h"
#include "imaging/color_space.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/pixel_budget.h"
#include "imaging/row_converters.h"
#include "platform/text.h"
#include "platform/win_types.h"
#include "platform/byte_order.h"
#include "formats/loader_texts.h"

namespace {

using QV::PixelFormat;
using QV::kTiffMaxBufferBytes;

constexpr int32_t kDefaultPelsPerMeter = 2834;  // 72 dots per inch
constexpr UINT kTiffStatisticsId = 451;             // "%dx%dx%d Tiff %s %s"
// A written page has strips of about this many bits, at least one row each.
constexpr int64_t kWriteStripBits = 8192;
// The largest piece written to the output stream at once.
constexpr std::size_t kCopyChunkBytes = std::size_t{1} << 30;
// The damage of a file cut before the directory that describes its pages.
constexpr const char* kFileEndsBeforeDirectory = "the file ends before its directory";

const wchar_t* PhotometricName(uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: return L"MINISWHITE";
    case PHOTOMETRIC_MINISBLACK: return L"MINISBLACK";
    case PHOTOMETRIC_RGB: return L"RGB";
    case PHOTOMETRIC_PALETTE: return L"PALETTE";
    case PHOTOMETRIC_MASK: return L"MASK";
    case PHOTOMETRIC_SEPARATED: return L"SEPARATED";
    case PHOTOMETRIC_YCBCR: return L"YCBCR";
    case PHOTOMETRIC_CIELAB: return L"CIELAB";
    case PHOTOMETRIC_LOGL: return L"LOGL";
    case PHOTOMETRIC_LOGLUV: return L"LOGLUV";
    default: return L"";
    }
}

const wchar_t* CompressionName(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_CCITTRLE: return L"CCITTRLE";
    case COMPRESSION_CCITTFAX3: return L"CCITTFAX3";
    case COMPRESSION_CCITTFAX4: return L"CCITTFAX4";
    case COMPRESSION_LZW: return L"LZW";
    case COMPRESSION_OJPEG: return L"OJPEG";
    case COMPRESSION_JPEG: return L"JPEG";
    case COMPRESSION_ADOBE_DEFLATE: return L"ADOBE_DEFLATE";
    case COMPRESSION_NEXT: return L"NEXT";
    case COMPRESSION_CCITTRLEW: return L"CCITTRLEW";
    case COMPRESSION_PACKBITS: return L"PACKBITS";
    case COMPRESSION_THUNDERSCAN: return L"THUNDERSCAN";
    case COMPRESSION_IT8CTPAD: return L"IT8CTPAD";
    case COMPRESSION_IT8LW: return L"IT8LW";
    case COMPRESSION_IT8MP: return L"IT8MP";
    case COMPRESSION_IT8BL: return L"IT8BL";
    case COMPRESSION_PIXARFILM: return L"PIXARFILM";
    case COMPRESSION_PIXARLOG: return L"PIXARLOG";
    case COMPRESSION_DEFLATE: return L"DEFLATE";
    case COMPRESSION_DCS: return L"DCS";
    case COMPRESSION_JBIG: return L"JBIG";
    case COMPRESSION_SGILOG: return L"SGILOG";
    case COMPRESSION_SGILOG24: return L"SGILOG24";
    default: return L"";
    }
}

// How the rows of a directory reach its page.
enum class RowPath {
    Strips,  // the strips' rows, each converted as the page stores it
    Rgba,    // libtiff's RGBA reader, for the other layouts it knows
    None,    // nothing here decodes it: the directory gives no page
};

struct Directory {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t extraSamples = 0;
    uint16_t alpha = EXTRASAMPLE_UNSPECIFIED;  // what the first extra sample is
    bool tiled = false;
    RowPath path = RowPath::None;
    PixelFormat format = QV::PixelFormat24;
};

// The page format of a photometric interpretation and a bit count per pixel.
PixelFormat FormatForBits(uint16_t photometric, int bits)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV:
        return QV::GetPixelFormatFromBits(bits);
    default:
        return QV::PixelFormat24;
    }
}

// Samples × bits, which a broken header may make larger than an int holds.
int BitsPerPixel(const Directory& d)
{
    return static_cast<int>(std::min(int64_t{d.samples} * d.bits, int64_t{INT32_MAX}));
}

bool IsPackedBits(uint16_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// The layouts whose strip rows are the page's rows after at most a byte swap
// or a colour conversion per pixel.
bool StripsDecode(const Directory& d)
{
    if (d.tiled || (d.planar != PLANARCONFIG_CONTIG && d.samples > 1))
        return false;
    switch (d.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
        return d.samples == 1 && IsPackedBits(d.bits);
    case PHOTOMETRIC_RGB:
        return d.bits == 8 && (d.samples == 3 || d.samples == 4);
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
        return d.bits == 8 && d.samples == 3;
    default:
        return false;
    }
}

// False for a directory without samples, which ends the walk.
bool ReadDirectory(TIFF* tiff, Directory& d)
{
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &d.compression);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &d.photometric);
    if (d.bits == 0 || d.samples == 0)
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &d.planar);
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &d.extraSamples, &extraTypes);
    if (d.extraSamples > 0 && extraTypes != nullptr)
        d.alpha = extraTypes[0];
    d.tiled = TIFFIsTiled(tiff) != 0;

    const bool sized = d.width > 0 && d.height > 0 && d.width <= static_cast<uint32_t>(INT32_MAX) &&
                       d.height <= static_cast<uint32_t>(INT32_MAX);
    char message[1024];
    if (!sized) {
        d.path = RowPath::None;
    } else if (StripsDecode(d)) {
        d.path = RowPath::Strips;
    } else if (TIFFRGBAImageOK(tiff, message)) {
        d.path = RowPath::Rgba;
    } else {
        d.path = RowPath::None;
    }

    // An alpha sample makes a page with alpha, as the writer stores such pages.
    const bool alpha = d.alpha == EXTRASAMPLE_ASSOCALPHA || d.alpha == EXTRASAMPLE_UNASSALPHA;
    switch (d.path) {
    case RowPath::Strips:
        d.format = d.photometric == PHOTOMETRIC_RGB && d.samples == 4 ? (alpha ? QV::PixelFormat32Alpha
                                                                                : QV::PixelFormat32)
                   : d.samples == 3                                  ? QV::PixelFormat24
                                                                     : QV::GetPixelFormatFromBits(d.bits);
        break;
    case RowPath::Rgba:
        d.format = alpha ? QV::PixelFormat32Alpha : d.extraSamples > 0 ? QV::PixelFormat32 : QV::PixelFormat24;
        break;
    case RowPath::None:
        d.format = FormatForBits(d.photometric, BitsPerPixel(d));
        break;
    }
    return true;
}

// How many bytes of pixels one byte of a compression's data can give at most;
// 0 for the compressions without such a bound (CCITT codes a blank row in a
// bit, JPEG a flat block in a few).
int64_t MostExpansion(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;        // 2 bytes repeat one byte 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;       // deflate's longest match per bit count
    case COMPRESSION_LZW: return 4096;           // a code stands for at most 4096 bytes
    default: return 0;
    }
}

struct StoredData {
    uint64_t bytes = 0;        // of the directory's strips or tiles, inside the file
    bool reachesEnd = false;   // a strip or tile runs up to the end of the file, or past it
};

StoredData StoredDataBytes(TIFF* tiff, uint64_t fileSize)
{
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    uint64_t* offsets = nullptr;
    uint64_t* sizes = nullptr;
    if (!TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) || offsets == nullptr ||
        sizes == nullptr)
        return {};
    StoredData stored;
    for (uint32_t i = 0; i < count; ++i) {
        if (offsets[i] >= fileSize) {
            stored.reachesEnd = true;
            continue;
        }
        stored.bytes += std::min(sizes[i], fileSize - offsets[i]);
        stored.reachesEnd = stored.reachesEnd || sizes[i] >= fileSize - offsets[i];
    }
    return stored;
}

// Refuses, before anything is decoded, a directory over the pixel budget or
// one whose strips cannot hold the rows it declares: libtiff would otherwise
// decode every missing row of a 7181 x 64264 page declared by a file of 2 KB.
// When the strips run to the end of the file, the file was cut short: the
// refusal says that it is damaged, as a picture read from such a file does
// (the statistics of its first page then come before the damage).
void CheckDirectorySize(TIFF* tiff, const Directory& d, QV::IStreamIn& stream, QV::IImageStream& sink,
                        const std::wstring& statistics)
{
    QV::CheckPixelBudget(d.width, d.height, sink);
    const int64_t expansion = MostExpansion(d.compression);
    ULONGLONG fileSize = 0;
    if (expansion == 0 || !stream.GetSize(fileSize) || fileSize == 0)
        return;
    uint64_t needed = (uint64_t{d.width} * static_cast<uint64_t>(BitsPerPixel(d)) + 7) / 8 * d.height;
    // Subsampled YCbCr stores as little as half of that.
    if (d.photometric == PHOTOMETRIC_YCBCR)
        needed /= 2;
    const StoredData stored = StoredDataBytes(tiff, fileSize);
    if (stored.bytes >= (needed + static_cast<uint64_t>(expansion) - 1) / static_cast<uint64_t>(expansion))
        return;
    if (stored.reachesEnd) {
        const std::wstring damaged = DamagedStatistics(statistics, kFileEndsBeforeLastRow);
        throw QV::invalid_file("TIFF: " + QV::Platform::WideToUtf8(damaged));
    }
    throw QV::invalid_file("TIFF: " + std::to_string(d.width) + "x" + std::to_string(d.height) +
                           " pixels declared, more than the file's " + std::to_string(stored.bytes) +
                           " bytes of data can hold");
}

uint32_t Grey(uint32_t level) { return level | level << 8 | level << 16; }

// The 256-entry palette of a page with a palette (zeros beyond the entries set).
std::array<uint32_t, 256> ReadPalette(TIFF* tiff, const Directory& d)
{
    std::array<uint32_t, 256> palette{};
    const int entries = 1 << std::min<int>(d.bits, 8);
    if (d.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
            return palette;
        bool wide = false;
        for (int i = 0; i < entries; ++i)
            wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
        const auto component = [wide](uint16_t value) -> uint32_t { return wide ? value * 255u / 65535u : value; };
        for (int i = 0; i < entries; ++i)
            palette[i] = component(blue[i]) | component(green[i]) << 8 | component(red[i]) << 16;
    } else {
        // Grey levels spread over the whole range: a 4-bit 15 is white.
        const bool minIsWhite = d.photometric == PHOTOMETRIC_MINISWHITE;
        for (int i = 0; i < entries; ++i) {
            const auto level = static_cast<uint32_t>(i * 255 / (entries - 1));
            palette[i] = Grey(minIsWhite ? 255 - level : level);
        }
    }
    return palette;
}

// The bytes of one counted item of the standard IPTC tag as this libtiff
// hands it over and takes it: older ones count LONGs, newer ones bytes.
std::size_t RichTiffIptcUnitBytes(TIFF* tiff)
{
    const TIFFField* field = TIFFFieldWithTag(tiff, TIFFTAG_RICHTIFFIPTC);
    const int size = field != nullptr ? TIFFFieldSetGetSize(field) : 4;
    return size == 1 ? 1 : 4;
}

void DeliverMetaData(TIFF* tiff, QV::IImageStream& sink)
{
    uint32_t count = 0;
    void* data = nullptr;
    QV::MetaData iptc(QV::MetaDataIptc);
    QV::MetaData xmp(QV::MetaDataXmp);
    if (TIFFGetField(tiff, TIFFTAG_PHOTOSHOP, &count, &data) && data != nullptr)
        iptc = QV::FindIptcResource(static_cast<const uint8_t*>(data), count);
    const std::size_t unit = RichTiffIptcUnitBytes(tiff);
    if (iptc.Data.IsEmpty() && TIFFGetField(tiff, TIFFTAG_RICHTIFFIPTC, &count, &data) && data != nullptr &&
        count > 0 && count <= UINT32_MAX / unit) {
        // The standard IPTC tag: the records as libtiff hands them over (it
        // leaves them in file order), the padding after the last one cut.
        const auto* bytes = static_cast<const uint8_t*>(data);
        QV::IptcDatasetReader reader(bytes, unit * std::size_t{count});
        QV::IptcDataset dataset;
        while (reader.Next(dataset)) {
        }
        if (reader.End() > 0)
            iptc = QV::MetaData(reader.End(), QV::MetaDataIptc, bytes);
    }
    if (TIFFGetField(tiff, TIFFTAG_XMLPACKET, &count, &data) && data != nullptr && count > 0)
        xmp = QV::MetaData(count, QV::MetaDataXmp, data);
    sink.SetDescription(iptc, xmp);
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &count, &data) && data != nullptr && count > 0)
        sink.SetMetaData(QV::MetaData(count, QV::MetaDataIcc, data));
}

// The orientation tag, 1 to 8; 1 when it is missing or out of range.
int32_t ReadOrientation(TIFF* tiff)
{
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) || orientation < ORIENTATION_TOPLEFT ||
        orientation > ORIENTATION_LEFTBOT)
        return 1;
    return orientation;
}

// The EXIF directory the file names, as an EXIF block; an entry without
// data when there is none or it cannot be read whole. Read from the stream
// directly, whose position is put back for libtiff.
QV::MetaData ReadExifDirectory(TIFF* tiff, QV::IStreamIn& stream)
{
    toff_t offset = 0;
    if (!TIFFGetField(tiff, TIFFTAG_EXIFIFD, &offset) || offset == 0)
        return QV::MetaData(QV::MetaDataExif);
    const ULONGLONG position = stream.Seek(FILE_CURRENT, 0);
    const QV::TiffBytesAt read = [&stream](uint64_t at, void* bytes, std::size_t count) {
        DWORD done = 0;
        return at <= INT64_MAX && count <= UINT32_MAX &&
               stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(at)) == at &&
               stream.Read(bytes, static_cast<DWORD>(count), &done) && done == count;
    };
    std::vector<QV::TiffText> texts;
    for (const uint16_t tag : QV::kSharedTiffTextTags) {
        const char* text = nullptr;
        if (TIFFGetField(tiff, tag, &text) && text != nullptr && *text != '\0')
            texts.push_back({tag, text});
    }
    toff_t gpsOffset = 0;
    if (!TIFFGetField(tiff, TIFFTAG_GPSIFD, &gpsOffset))
        gpsOffset = 0;
    const std::optional<std::vector<uint8_t>> block =
        QV::ExifBlockFromTiff(read, offset, gpsOffset, TIFFIsBigEndian(tiff) != 0, texts,
                              static_cast<uint16_t>(ReadOrientation(tiff)));
    stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(position));
    if (!block)
        return QV::MetaData(QV::MetaDataExif);
    return QV::MetaData(block->size(), QV::MetaDataExif, block->data());
}

// Pels per metre of a resolution; 2834 when it is missing, not a number or
// beyond any real resolution, or the unit is neither inch nor centimetre.
int32_t PelsPerMeter(uint16_t unit, float resolution)
{
    double value;
    if (unit == RESUNIT_INCH)
        value = resolution * 3937.0 * 0.01;
    else if (unit == RESUNIT_CENTIMETER)
        value = resolution * 100.0;
    else
        return kDefaultPelsPerMeter;
    if (!(value >= 0 && value <= INT32_MAX))
        return kDefaultPelsPerMeter;
    return static_cast<int32_t>(value);
}


// The first page's orientation turns the image: the sink turns every page
// made so far, so a later page's own would turn the first page again.
QV::ImageProperties PageProperties(TIFF* tiff, const Directory& d, bool first)
{
    QV::ImageProperties properties;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    float resolution = 0;
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution))
        properties.XPelsPerMeter = PelsPerMeter(unit, resolution);
    if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &resolution))
        properties.YPelsPerMeter = PelsPerMeter(unit, resolution);
    properties.OriginalImageSize = SIZE{static_cast<LONG>(d.width), static_cast<LONG>(d.height)};
    properties.OriginalBpp = d.format;
    properties.Orientation = first ? ReadOrientation(tiff) : 1;
    return properties;
}

// The page of one directory, made when its first rows are there, so that a
// directory whose data cannot be read gives no empty page.
class PageOutput {
public:
    // `made` counts the pages made.
    PageOutput(QV::IImageStream& sink, TIFF* tiff, const Directory& d, int& made, const QV::MetaData& exif)
        : m_sink(sink), m_tiff(tiff), m_d(d), m_made(made), m_exif(exif)
    {
    }

    void Line(uint32_t y, const uint8_t* row)
    {
        if (!m_created)
            Create();
        m_sink.SetLine(static_cast<int>(y), row);
    }
    bool Created() const { return m_created; }

private:
    void Create()
    {
        m_sink.CreatePage(RECT{0, 0, static_cast<LONG>(m_d.width), static_cast<LONG>(m_d.height)}, m_d.format, true);
        m_created = true;
        ++m_made;
        QV::ImageProperties properties = PageProperties(m_tiff, m_d, m_made == 1);
        if (m_made == 1) {
            // The camera's values; the orientation is the file's own tag.
            const int32_t orientation = properties.Orientation;
            QV::ReadExifProperties(m_exif.Data.Data(), m_exif.Data.Size(), properties);
            properties.Orientation = orientation;
        }
        m_sink.SetProperties(properties);
        if (QV::IsPalettedFormat(m_d.format))
            m_sink.SetPalette(ReadPalette(m_tiff, m_d).data());
    }

    QV::IImageStream& m_sink;
    TIFF* m_tiff;
    const Directory& m_d;
    int& m_made;
    const QV::MetaData& m_exif;
    bool m_created = false;
};

// Lab pixels (L, a, b in the file's encoding) to blue, green, red.
void LabRowToBgr(uint16_t photometric, const uint8_t* source, uint8_t* target, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, source += 3, target += 3) {
        const int lightness = (source[0] * 100 + 127) / 255;
        int a;
        int b;
        if (photometric == PHOTOMETRIC_CIELAB) {
            a = static_cast<int8_t>(source[1]);
            b = static_cast<int8_t>(source[2]);
        } else if (photometric == PHOTOMETRIC_ICCLAB) {
            a = source[1] - 128;
            b = source[2] - 128;
        } else {
            // ITU L*a*b* with its default ranges: a from -85 to 85, b from -75 to 125.
            a = (source[1] * 170 + 127) / 255 - 85;
            b = (source[2] * 200 + 127) / 255 - 75;
        }
        int red;
        int green;
        int blue;
        QV::LabToRgb(lightness, a, b, red, green, blue);
        target[0] = static_cast<uint8_t>(blue);
        target[1] = static_cast<uint8_t>(green);
        target[2] = static_cast<uint8_t>(red);
    }
}

// Pages with alpha keep colours as they are seen at full opacity; associated
// alpha (colours already multiplied by it) is divided out.
void UnmultiplyAlpha(uint8_t* row, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, row += 4) {
        const unsigned alpha = row[3];
        for (int i = 0; i < 3; ++i)
            row[i] = static_cast<uint8_t>(alpha == 0 ? 0 : std::min(255u, (row[i] * 255u + alpha / 2) / alpha));
    }
}

// One strip row into the page's row.
void ConvertStripRow(const Directory& d, const uint8_t* source, tmsize_t scanline, uint8_t* row)
{
    if (d.photometric == PHOTOMETRIC_RGB && d.samples == 4) {
        QV::SwapRedBlue32(reinterpret_cast<uint32_t*>(row), reinterpret_cast<const uint32_t*>(source),
                          static_cast<int>(d.width));
        if (d.format == QV::PixelFormat32Alpha && d.alpha == EXTRASAMPLE_ASSOCALPHA)
            UnmultiplyAlpha(row, d.width);
    } else if (d.photometric == PHOTOMETRIC_RGB) {
        QV::CopySwapRedBlue24(row, source, static_cast<int>(d.width));
    } else if (d.samples == 3) {
        LabRowToBgr(d.photometric, source, row, d.width);
    } else {
        std::memcpy(row, source, static_cast<std::size_t>(scanline));
    }
}

// Row after row until the page is complete, a row fails or the status is
// cancelled, which is asked each time a strip is complete. libtiff decodes the
// strips a row at a time, so that no buffer is made for a whole strip: a
// header may claim strips of any size, and only the rows the data really
// holds cost memory. The first row that could not be read (a strip cut short
// or broken), if any.
std::optional<uint32_t> ReadStrips(TIFF* tiff, const Directory& d, PageOutput& page, QV::IStatus& status)
{
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > d.height)
        rowsPerStrip = d.height;
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    const int64_t stride = QV::CalcStride(d.format, static_cast<int>(d.width));
    if (scanline <= 0 || scanline > stride || stride > kTiffMaxBufferBytes)
        return std::nullopt;
    const QV::CountedBytes source = QV::AllocZeroed(static_cast<std::size_t>(scanline));
    const QV::CountedBytes row = QV::AllocZeroed(static_cast<std::size_t>(stride));

    for (uint32_t y = 0; y < d.height; ++y) {
        if (TIFFReadScanline(tiff, source.get(), y, 0) < 0)
            return y;
        ConvertStripRow(d, source.get(), scanline, row.get());
        page.Line(y, row.get());
        if (((y + 1) % rowsPerStrip == 0 || y + 1 == d.height) && status.IsCancelled())
            return std::nullopt;
    }
    return std::nullopt;
}

struct RgbaImageEnd {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// Bands of rows through libtiff's RGBA reader, in the file's own row order as
// the strip reader delivers them; alpha kept in the top byte of 32-bit pages
// (the reader multiplies the colours by it, which pages with alpha undo). The
// first row of the band that could not be read (a strip or tile cut short or
// broken), if any.
std::optional<uint32_t> ReadRgba(TIFF* tiff, const Directory& d, PageOutput& page, QV::IStatus& status)
{
    TIFFRGBAImage image{};
    char message[1024];
    if (!TIFFRGBAImageBegin(&image, tiff, 1, message))
        return std::nullopt;
    const std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> end(&image);
    image.req_orientation = image.orientation;

    uint32_t bandRows = 0;
    if (d.tiled)
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &bandRows);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &bandRows);
    const int64_t rowBytes = int64_t{4} * d.width;
    const int64_t stride = QV::CalcStride(d.format, static_cast<int>(d.width));
    if (rowBytes > kTiffMaxBufferBytes)
        return std::nullopt;
    const int64_t mostRows = std::min<int64_t>(d.height, kTiffMaxBufferBytes / rowBytes);
    bandRows = static_cast<uint32_t>(std::clamp<int64_t>(bandRows, 1, mostRows));
    const QV::CountedBytes raster = QV::AllocZeroed(static_cast<std::size_t>(rowBytes * bandRows));
    const QV::CountedBytes row = QV::AllocZeroed(static_cast<std::size_t>(stride));
    auto* pixels = reinterpret_cast<uint32_t*>(raster.get());

    for (uint32_t y = 0; y < d.height; y += bandRows) {
        const uint32_t rows = std::min(bandRows, d.height - y);
        image.row_offset = static_cast<int>(y);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, pixels, d.width, rows))
            return y;
        for (uint32_t i = 0; i < rows; ++i) {
            // libtiff's pixels hold red in the low byte.
            const uint32_t* source = pixels + std::size_t{d.width} * i;
            if (d.format == QV::PixelFormat32 || d.format == QV::PixelFormat32Alpha) {
                QV::SwapRedBlue32(reinterpret_cast<uint32_t*>(row.get()), source, static_cast<int>(d.width));
                if (d.format == QV::PixelFormat32Alpha)
                    UnmultiplyAlpha(row.get(), d.width);
            } else {
                uint8_t* target = row.get();
                for (uint32_t x = 0; x < d.width; ++x, target += 3) {
                    target[0] = static_cast<uint8_t>(TIFFGetB(source[x]));
                    target[1] = static_cast<uint8_t>(TIFFGetG(source[x]));
                    target[2] = static_cast<uint8_t>(TIFFGetR(source[x]));
                }
            }
            page.Line(y + i, row.get());
        }
        if (status.IsCancelled())
            return std::nullopt;
    }
    return std::nullopt;
}

// What a written page is made of.
struct WriteLayout {
    uint16_t bitsPerSample = 8;
    uint16_t samples = 1;
    int bitsPerPixel = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE;
    // The rows are written as the grey levels of the page's pixels, every
    // one of which is grey.
    bool greyLevels = false;
};

bool IsGreyRamp(const uint32_t* palette, int entries)
{
    for (int i = 0; i < entries; ++i)
        if ((palette[i] & 0xFFFFFFu) != Grey(static_cast<uint32_t>(i * 255 / (entries - 1))))
            return false;
    return true;
}

// False for a page that cannot be written: an unknown format or no pixels.
bool LayoutOf(const QV::Page& page, WriteLayout& layout)
{
    const PixelFormat format = page.GetFormat();
    if (!QV::IsKnownPixelFormat(format) || page.GetWidth() <= 0 || page.GetHeight() <= 0)
        return false;
    switch (format) {
    case QV::PixelFormat555:
    case QV::PixelFormat565:
    case QV::PixelFormat24:
        // 16-bit pages are stored as 24-bit RGB, which every reader knows.
        layout.bitsPerSample = 8;
        layout.samples = 3;
        break;
    case QV::PixelFormat32:
    case QV::PixelFormat32Alpha:
        layout.bitsPerSample = 8;
        layout.samples = 4;
        break;
    default:
        layout.bitsPerSample = static_cast<uint16_t>(QV::GetBitsPerPixel(format));
        layout.samples = 1;
        break;
    }
    layout.bitsPerPixel = layout.bitsPerSample * layout.samples;

    const uint32_t* palette = page.GetPalette();
    if (layout.bitsPerPixel == 1) {
        const uint32_t first = palette[0] & 0xFFFFFFu;
        const uint32_t second = palette[1] & 0xFFFFFFu;
        layout.photometric = first == 0 && second == 0xFFFFFFu   ? PHOTOMETRIC_MINISBLACK
                             : first == 0xFFFFFFu && second == 0 ? PHOTOMETRIC_MINISWHITE
                                                                 : PHOTOMETRIC_PALETTE;
    } else if (layout.bitsPerPixel <= 8) {
        layout.photometric = format == QV::PixelFormat8GrayScale || IsGreyRamp(palette, 1 << layout.bitsPerPixel)
                                 ? PHOTOMETRIC_MINISBLACK
                                 : PHOTOMETRIC_PALETTE;
    } else {
        layout.photometric = PHOTOMETRIC_RGB;
    }
    layout.compression = layout.bitsPerPixel == 1   ? COMPRESSION_CCITTFAX4
                         : layout.bitsPerPixel == 2 ? COMPRESSION_NONE
                                                    : COMPRESSION_PACKBITS;
    return true;
}

void SetMetaDataTags(TIFF* tiff, const QV::Image& image)
{
    for (const QV::MetaData& entry : image.MetaData) {
        if (entry.Data.IsEmpty())
            continue;
        const auto size = static_cast<uint32_t>(entry.Data.Size());
        switch (entry.Kind) {
        case QV::MetaDataIptc: {
            const std::vector<uint8_t> resource = QV::MakeIptcResource(entry.Data.Data(), entry.Data.Size());
            TIFFSetField(tiff, TIFFTAG_PHOTOSHOP, static_cast<uint32_t>(resource.size()), resource.data());
            // The standard IPTC tag too, which readers that know no Photoshop
            // resource read: the records padded to whole LONGs, counted as
            // this libtiff counts the tag's items (it writes their bytes as
            // they are).
            std::vector<uint32_t> longs((entry.Data.Size() + 3) / 4, 0);
            std::memcpy(longs.data(), entry.Data.Data(), entry.Data.Size());
            const std::size_t unit = RichTiffIptcUnitBytes(tiff);
            TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(4 * longs.size() / unit), longs.data());
            break;
        }
        case QV::MetaDataXmp:
            TIFFSetField(tiff, TIFFTAG_XMLPACKET, size, entry.Data.Data());
            break;
        case QV::MetaDataIcc:
            TIFFSetField(tiff, TIFFTAG_ICCPROFILE, size, entry.Data.Data());
            break;
        default:
            break;
        }
    }
}

// Resolution to write: pels per metre as dots per inch, never negative.
float TiffDotsPerInch(int32_t pelsPerMeter) { return static_cast<float>(std::max(0, MulDiv(pelsPerMeter, 100, 3937))); }

// The compressions the source may keep: those libtiff writes losslessly for
// any page, paletted or not, of any bits a sample.
bool KeepsCompression(int compression)
{
    return compression == COMPRESSION_NONE || compression == COMPRESSION_LZW || compression == COMPRESSION_PACKBITS ||
           compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
}

// Whether every pixel of a page without alpha is grey (a 16-bit grey file
// reads into colour pixels; a negated grey page has a palette of greys
// that is no ramp).
bool HoldsOnlyGrey(const QV::Page& page)
{
    const PixelFormat format = page.GetFormat();
    if (QV::HasAlpha(format))
        return false;
    const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
    if (!lock)
        return false;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(page.GetWidth()));
    for (int y = 0; y < page.GetHeight(); ++y) {
        lock->RenderLine(pixels.data(), y, 0, page.GetWidth());
        for (const uint32_t pixel : pixels)
            if ((pixel & 0xFF) != (pixel >> 8 & 0xFF) || (pixel & 0xFF) != (pixel >> 16 & 0xFF))
                return false;
    }
    return true;
}

// A page written back in place of its source keeps the source's compression
// (and, in WritePage, its predictor) where they are kept, stays grey where
// the source was and the page still is, and keeps 16-bit samples (the
// page's 8-bit ones, widened) where the source had them.
void KeepSource(const QV::SourceEncoding& source, const QV::Page& page, WriteLayout& layout)
{
    if (KeepsCompression(source.Compression))
        layout.compression = static_cast<uint16_t>(source.Compression);
    if (source.Components == 1 && !source.Paletted && source.BitsPerSample >= 8 &&
        layout.photometric != PHOTOMETRIC_MINISBLACK && layout.photometric != PHOTOMETRIC_MINISWHITE &&
        HoldsOnlyGrey(page)) {
        layout.samples = 1;
        layout.bitsPerSample = 8;
        layout.photometric = PHOTOMETRIC_MINISBLACK;
        layout.greyLevels = true;
    }
    layout.bitsPerPixel = layout.bitsPerSample * layout.samples;
    if (layout.bitsPerSample < 8 || layout.photometric == PHOTOMETRIC_PALETTE)
        return;
    if (source.BitsPerSample == 16) {
        layout.bitsPerSample = 16;
        layout.bitsPerPixel = 16 * layout.samples;
    }
}

bool WritePage(TIFF* tiff, const QV::Image& image, const QV::Page& page, int number, int count,
               const QV::SourceEncoding* source)
{
    WriteLayout layout;
    if (!LayoutOf(page, layout))
        return false;
    if (source != nullptr)
        KeepSource(*source, page, layout);
    const PixelFormat format = page.GetFormat();
    const auto width = static_cast<uint32_t>(page.GetWidth());
    const auto height = static_cast<uint32_t>(page.GetHeight());

    SetMetaDataTags(tiff, image);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The orientation the pixels still have: 1 once they were turned upright.
    const int32_t orientation = image.Properties.Orientation;
    TIFFSetField(tiff, TIFFTAG_ORIENTATION,
                 static_cast<uint16_t>(orientation >= ORIENTATION_TOPLEFT && orientation <= ORIENTATION_LEFTBOT
                                           ? orientation
                                           : ORIENTATION_TOPLEFT));
    const int64_t rowsPerStrip = std::max<int64_t>(1, kWriteStripBits / (int64_t{width} * layout.bitsPerPixel));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
    if (layout.samples == 4) {
        // The fourth sample is the alpha of 32-bit alpha pages and says
        // nothing on plain 32-bit pages.
        const uint16_t extra = format == QV::PixelFormat32Alpha ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_UNSPECIFIED;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, TiffDotsPerInch(image.Properties.XPelsPerMeter));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, TiffDotsPerInch(image.Properties.YPelsPerMeter));
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_OSUBFILETYPE, OFILETYPE_IMAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(number - 1), static_cast<uint16_t>(count));
    const std::string pageName = "Page " + std::to_string(number);
    TIFFSetField(tiff, TIFFTAG_PAGENAME, pageName.c_str());
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        const int entries = 1 << layout.bitsPerPixel;
        std::vector<uint16_t> red(entries);
        std::vector<uint16_t> green(entries);
        std::vector<uint16_t> blue(entries);
        const uint32_t* palette = page.GetPalette();
        for (int i = 0; i < entries; ++i) {
            red[i] = static_cast<uint16_t>((palette[i] >> 16 & 0xFF) * 257);
            green[i] = static_cast<uint16_t>((palette[i] >> 8 & 0xFF) * 257);
            blue[i] = static_cast<uint16_t>((palette[i] & 0xFF) * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    // libtiff differences whole bytes only: samples of 8 bits or more.
    if (source != nullptr && source->Predictor == PREDICTOR_HORIZONTAL && layout.bitsPerSample >= 8 &&
        (layout.compression == COMPRESSION_LZW || layout.compression == COMPRESSION_ADOBE_DEFLATE ||
         layout.compression == COMPRESSION_DEFLATE))
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);

    const tmsize_t scanline = TIFFScanlineSize(tiff);
    const int64_t rowBytes = (int64_t{width} * layout.bitsPerPixel + 7) / 8;
    if (scanline <= 0 || scanline > kTiffMaxBufferBytes)
        return false;
    const QV::CountedBytes row = QV::AllocZeroed(static_cast<std::size_t>(std::max<int64_t>(scanline, rowBytes)));
    QV::RefPtr<QV::IImageSurfaceLock> lock;
    std::vector<uint32_t> pixels;
    if (format == QV::PixelFormat555 || format == QV::PixelFormat565 || layout.greyLevels) {
        lock = QV::CImageLockBase::Create(page);
        if (!lock)
            return false;
        pixels.resize(width);
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* pixelRow = page.GetRow(static_cast<int>(y));
        if (layout.greyLevels) {
            // Every pixel is grey: its blue byte is its level.
            lock->RenderLine(pixels.data(), static_cast<int>(y), 0, static_cast<int>(width));
            std::transform(pixels.begin(), pixels.end(), row.get(),
                           [](uint32_t pixel) { return static_cast<uint8_t>(pixel); });
        } else {
            switch (format) {
            case QV::PixelFormat24:
                QV::CopySwapRedBlue24(row.get(), pixelRow, static_cast<int>(width));
                break;
            case QV::PixelFormat32:
            case QV::PixelFormat32Alpha:
                QV::SwapRedBlue32(reinterpret_cast<uint32_t*>(row.get()), reinterpret_cast<const uint32_t*>(pixelRow),
                                  static_cast<int>(width));
                break;
            case QV::PixelFormat555:
            case QV::PixelFormat565: {
                lock->GetLine(pixels.data(), static_cast<int>(y), 0, static_cast<int>(width));
                uint8_t* target = row.get();
                for (const uint32_t pixel : pixels) {
                    *target++ = static_cast<uint8_t>(pixel >> 16);
                    *target++ = static_cast<uint8_t>(pixel >> 8);
                    *target++ = static_cast<uint8_t>(pixel);
                }
                break;
            }
            default:
                std::memcpy(row.get(), pixelRow,
                            static_cast<std::size_t>(layout.bitsPerSample == 16 ? rowBytes / 2 : rowBytes));
                break;
            }
        }
        if (layout.bitsPerSample == 16) {
            // Each 8-bit sample v becomes v * 257, in the machine's order,
            // from the end so that the row widens in place.
            auto* wide = reinterpret_cast<uint16_t*>(row.get());
            for (std::size_t i = static_cast<std::size_t>(width) * layout.samples; i-- > 0;)
                wide[i] = static_cast<uint16_t>(row.get()[i] * 257);
        }
        if (TIFFWriteScanline(tiff, row.get(), y, 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tiff) != 0;
}

bool CopyToStream(const QV::Blob& blob, QV::IStreamOut& stream)
{
    std::size_t done = 0;
    while (done < blob.Size()) {
        const auto count = static_cast<DWORD>(std::min(blob.Size() - done, kCopyChunkBytes));
        DWORD written = 0;
        if (!stream.Write(blob.Data() + done, count, &written) || written != count)
            return false;
        done += count;
    }
    return true;
}

// Puts a copy of the block's EXIF directory, and of its GPS directory, behind
// the file and names each in the first directory's entry; the file stays
// without one that cannot be copied.
void AppendExifDirectories(QV::Blob& file, const QV::ExifDirectoryOfBlock& directory)
{
    const auto append = [&file](uint32_t tag, const auto& copyTo) {
        const std::size_t at = (file.Size() + 1) & ~std::size_t{1};
        if (at > UINT32_MAX)
            return;
        const std::optional<std::vector<uint8_t>> copy = copyTo(static_cast<uint32_t>(at));
        if (!copy || !QV::PatchTiffDirectoryEntry(file.Data(), file.Size(), static_cast<uint16_t>(tag),
                                                  static_cast<uint32_t>(at)))
            return;
        const std::size_t end = file.Size();
        file.Resize(at + copy->size());
        std::fill(file.Data() + end, file.Data() + at, uint8_t{0});
        std::memcpy(file.Data() + at, copy->data(), copy->size());
    };
    append(TIFFTAG_EXIFIFD, [&](uint32_t at) { return directory.CopyTo(at); });
    append(TIFFTAG_GPSIFD, [&](uint32_t at) { return directory.CopyGpsTo(at); });
}

// A TIFF or BigTIFF header: the byte order mark and its version number.
bool StartsAsTiff(QV::IStreamIn& stream)
{
    uint8_t header[4] = {};
    stream.Seek(FILE_BEGIN, 0);
    if (PeekStreamBytes(stream, header, sizeof header) != sizeof header)
        return false;
    const bool little = header[0] == 'I' && header[1] == 'I';
    const bool big = header[0] == 'M' && header[1] == 'M';
    const unsigned version = QV::Load16(header + 2, big);
    return (little || big) && (version == 42 || version == 43);
}

// Whether the header names a first directory at or past the file's end: a
// file whose directory is written after its data (as libtiff writes one), cut
// short anywhere.
bool FirstDirectoryPastEnd(QV::IStreamIn& stream)
{
    uint8_t header[16] = {};
    stream.Seek(FILE_BEGIN, 0);
    const std::size_t got = PeekStreamBytes(stream, header, sizeof header);
    ULONGLONG fileSize = 0;
    if (got < 8 || !stream.GetSize(fileSize))
        return false;
    const bool big = header[0] == 'M';
    uint64_t offset = 0;
    if (QV::Load16(header + 2, big) == 42) {
        offset = QV::Load32(header + 4, big);
    } else {
        // BigTIFF: the offset is 8 bytes long, after its size and a zero.
        if (got < 16)
            return true;
        const uint64_t high = QV::Load32(header + (big ? 8 : 12), big);
        const uint64_t low = QV::Load32(header + (big ? 12 : 8), big);
        offset = high << 32 | low;
    }
    return offset >= fileSize;
}

// How the directory's samples are stored, for a page written back in its place.
QV::SourceEncoding TiffEncodingOf(TIFF* tiff, const Directory& d)
{
    QV::SourceEncoding encoding;
    encoding.Format = CLoadTiff::kFormat.Key;
    encoding.BitsPerSample = d.bits;
    encoding.Compression = d.compression;
    encoding.Paletted = d.photometric == PHOTOMETRIC_PALETTE;
    encoding.Components = d.photometric == PHOTOMETRIC_MINISBLACK || d.photometric == PHOTOMETRIC_MINISWHITE ? 1
                          : d.photometric == PHOTOMETRIC_RGB || d.photometric == PHOTOMETRIC_YCBCR        ? 3
                                                                                                          : 0;
    uint16_t predictor = PREDICTOR_NONE;
    if ((d.compression == COMPRESSION_LZW || d.compression == COMPRESSION_ADOBE_DEFLATE ||
         d.compression == COMPRESSION_DEFLATE) &&
        TIFFGetField(tiff, TIFFTAG_PREDICTOR, &predictor) == 1)
        encoding.Predictor = predictor;
    return encoding;
}

std::string ErrorOr(const QV::TiffClient& client, const char* otherwise)
{
    return client.LastError().empty() ? std::string(otherwise) : client.LastError();
}

} // namespace

bool CLoadTiff::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    if (!StartsAsTiff(stream))
        return false;
    int pages = 0;
    QV::TiffClient client;
    std::wstring statistics;
    // What the pages lack of the file, said in the statistics: the rows that
    // could not be read are shown blank.
    std::string damage;
    try {
        if (!client.OpenRead(stream)) {
            // Said as a damaged picture is, so that what shows the refusal
            // calls it damaged rather than possibly no image at all.
            if (FirstDirectoryPastEnd(stream))
                throw QV::invalid_file(QV::Platform::WideToUtf8(DamagedStatistics(L"TIFF", kFileEndsBeforeDirectory)));
            throw QV::invalid_file("TIFF: " + ErrorOr(client, "the header cannot be read"));
        }
        TIFF* tiff = client.Get();
        bool first = true;
        QV::MetaData exif(QV::MetaDataExif);
        do {
            Directory d;
            if (!ReadDirectory(tiff, d))
                break;
            if (first) {
                first = false;
                statistics = QV::FormatResourceString(kTiffStatisticsId, static_cast<int>(d.width),
                                                      static_cast<int>(d.height), BitsPerPixel(d),
                                                      CompressionName(d.compression), PhotometricName(d.photometric));
                sink.SetStatistics(statistics);
                sink.SetLoaderName(kFormat.Key);
                QV::ImageProperties properties;
                properties.OriginalImageSize = SIZE{static_cast<LONG>(d.width), static_cast<LONG>(d.height)};
                properties.OriginalBpp = d.format;
                sink.SetProperties(properties);
                exif = ReadExifDirectory(tiff, stream);
                if (!exif.Data.IsEmpty())
                    sink.SetMetaData(exif);
            }
            // A directory refused for its size fails the file, or ends the
            // pages there when some came before it.
            if (d.path != RowPath::None)
                CheckDirectorySize(tiff, d, stream, sink, statistics);
            DeliverMetaData(tiff, sink);
            PageOutput page(sink, tiff, d, pages, exif);
            std::optional<uint32_t> unread;
            if (d.path == RowPath::Strips)
                unread = ReadStrips(tiff, d, page, status);
            else if (d.path == RowPath::Rgba)
                unread = ReadRgba(tiff, d, page, status);
            if (page.Created())
                sink.Finish();
            if (unread && damage.empty())
                damage = "the rows from row " + std::to_string(*unread + 1) + " on could not be read";
        } while (TIFFReadDirectory(tiff));
        if (damage.empty() && client.ReadPastEnd())
            damage = "the file ends before the data its directory names";
    } catch (const std::exception&) {
        // Out of memory above all: the pages delivered so far stay; with none
        // the failure is the file's.
        if (pages == 0)
            throw;
        return true;
    }
    if (pages == 0)
        throw QV::invalid_file("TIFF: " + ErrorOr(client, "no page could be decoded"));
    if (!damage.empty())
        sink.SetStatistics(DamagedStatistics(statistics, damage));
    return true;
}

QV::MetaDataDate CLoadTiff::ReadDateTaken(QV::IStreamIn& stream, FILETIME& taken)
{
    if (!StartsAsTiff(stream))
        return QV::MetaDataDate::OtherFormat;
    QV::TiffClient client;
    if (!client.OpenRead(stream))
        throw QV::invalid_file("TIFF: " + ErrorOr(client, "the header cannot be read"));
    TIFF* tiff = client.Get();
    Directory d;
    if (!ReadDirectory(tiff, d))
        return QV::MetaDataDate::Absent;
    const QV::MetaData exif = ReadExifDirectory(tiff, stream);
    QV::ImageProperties properties;
    QV::ReadExifProperties(exif.Data.Data(), exif.Data.Size(), properties);
    if (properties.DateTaken.dwLowDateTime == 0 && properties.DateTaken.dwHighDateTime == 0)
        return QV::MetaDataDate::Absent;
    taken = properties.DateTaken;
    return QV::MetaDataDate::Found;
}

std::optional<QV::SourceEncoding> CLoadTiff::ReadEncoding(QV::IStreamIn& stream)
{
    if (!StartsAsTiff(stream))
        return std::nullopt;
    QV::TiffClient client;
    Directory d;
    if (!client.OpenRead(stream) || !ReadDirectory(client.Get(), d))
        return std::nullopt;
    return TiffEncodingOf(client.Get(), d);
}

bool CLoadTiff::Write(const std::wstring&, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status)
{
    status.SetStatusText(QV::FormatResourceString(QV::kEncodingTextId, GetTitle()));
    const auto writable = [](const QV::Page& page) {
        WriteLayout layout;
        return LayoutOf(page, layout);
    };
    if (image.Pages.empty() || !std::all_of(image.Pages.begin(), image.Pages.end(), writable))
        return false;

    // The EXIF directory is copied as it stands, so the file takes the EXIF
    // block's byte order.
    const QV::MetaData exif = image.GetMetaData(QV::MetaDataExif);
    const std::optional<QV::ExifDirectoryOfBlock> exifDirectory =
        QV::FindExifDirectory(exif.Data.Data(), exif.Data.Size());

    QV::Blob blob;
    QV::StreamBlob memory(&blob);
    {
        QV::TiffClient client;
        if (!(exifDirectory ? client.OpenWrite(memory, memory, exifDirectory->bigEndian)
                            : client.OpenWrite(memory, memory)))
            return false;
        const int count = static_cast<int>(image.Pages.size());
        for (int n = 1; n <= count; ++n) {
            // The first page names the EXIF directory, which follows the
            // file; its place is set once it is known.
            if (n == 1 && exifDirectory) {
                TIFFSetField(client.Get(), TIFFTAG_EXIFIFD, uint64_t{0});
                if (exifDirectory->gpsOffset != 0)
                    TIFFSetField(client.Get(), TIFFTAG_GPSIFD, uint64_t{0});
                for (const QV::TiffText& text : QV::ReadExifTexts(exif.Data.Data(), exif.Data.Size()))
                    TIFFSetField(client.Get(), text.tag, text.text.c_str());
            }
            if (!WritePage(client.Get(), image, image.Pages[n - 1], n, count, WritingAs(kFormat.Key)))
                return false;
        }
        if (!client.Close())
            return false;
    }
    memory.Close(nullptr);
    if (exifDirectory)
        AppendExifDirectories(blob, *exifDirectory);
    return CopyToStream(blob, stream);
}

#include "formats/jpeg/load_jpg.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/exceptions.h"
#include "base/process_globals.h"
#include "base/referenced.h"
#include "formats/exif_quick_reader.h"
#include "formats/jpeg/jpeg_compressor_marker_writer.h"
#include "formats/jpeg/jpeg_limits.h"
#include "formats/jpeg/jpeg_meta_data.h"
#include "formats/jpeg/jpeg_stream_source.h"
#include "formats/property_server_iptc.h"
#include "imaging/color_space.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/pixel_budget.h"
#include "imaging/reduced_decode.h"
#include "platform/format.h"
#include "platform/seam.h"
#include "platform/text.h"
#include "formats/jpeg/jpeg_library.h"
#include "formats/loader_texts.h"

namespace QV {
namespace {

Seam<KeptJpegRewriter> g_keptJpegRewriter{"KeptJpegRewriter"};
Seam<JpegOptionsPage> g_jpegOptionsPage{"JpegOptionsPage"};

} // namespace

void InstallKeptJpegRewriter(KeptJpegRewriter rewriter) { g_keptJpegRewriter.Install(rewriter); }
void InstallJpegOptionsPage(JpegOptionsPage page) { g_jpegOptionsPage.Install(page); }

} // namespace QV

namespace {

// Rows decoded per call of the library.
constexpr int kRowsPerBatch = 4;
// The library's own limit of a kept segment's body.
constexpr unsigned int kKeptSegmentLimit = 0xFFFF;

// What the library's error exit throws: its message.
class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The library formats its message into a buffer of this size, then the
// message travels as the exception's text.
[[noreturn]] void ThrowLibraryError(j_common_ptr codec)
{
    char message[JMSG_LENGTH_MAX];
    (*codec->err->format_message)(codec, message);
    throw LibraryError(message);
}

// Resets a codec object whatever ends its use, so that the loader serves on
// after a failure; after a completed decode or encode it changes nothing.
class AbortOnExit {
public:
    explicit AbortOnExit(j_common_ptr codec) : m_codec(codec) {}
    ~AbortOnExit() { jpeg_abort(m_codec); }
    AbortOnExit(const AbortOnExit&) = delete;
    AbortOnExit& operator=(const AbortOnExit&) = delete;

private:
    j_common_ptr m_codec;
};

// A JPEG stream starts with its start-of-image marker; bytes that do not are
// another format's. The stream is left where it stood.
bool StartsAsJpeg(QV::IStreamIn& stream)
{
    uint8_t marker[2] = {};
    return PeekStreamBytes(stream, marker, sizeof marker) == sizeof marker && marker[0] == 0xFF && marker[1] == 0xD8;
}

jpeg_error_mgr ThrowingErrorManager()
{
    jpeg_error_mgr error;
    jpeg_std_error(&error);
    error.error_exit = &ThrowLibraryError;
    return error;
}

// The DCT reduction for a thumbnail box: the largest of 1/8, 1/4 and 1/2 that
// still leaves the image larger than the box both ways.
unsigned int ThumbnailDenominator(JDIMENSION width, JDIMENSION height, SIZE box)
{
    for (const int64_t denominator : {8, 4, 2})
        if (width > denominator * box.cx && height > denominator * box.cy)
            return static_cast<unsigned int>(denominator);
    return 1;
}

// The strongest reduction of a full decode whose output (the library rounds
// each side up) stays at or above `least` on both sides.
unsigned int ReductionDenominator(JDIMENSION width, JDIMENSION height, SIZE least)
{
    for (const int64_t denominator : {8, 4, 2})
        if ((width + denominator - 1) / denominator >= least.cx && (height + denominator - 1) / denominator >= least.cy)
            return static_cast<unsigned int>(denominator);
    return 1;
}

// The bytes from the stream's position (where the JPEG starts) to its end; 0
// when the stream does not know its size.
uint64_t BytesFromHere(QV::IStreamIn& stream)
{
    ULONGLONG size = 0;
    stream.GetSize(size);
    const ULONGLONG here = stream.Seek(FILE_CURRENT, 0);
    return here <= size ? size - here : size;
}

// Each component's size in blocks, as the header gives it.
std::vector<std::pair<int, int>> ComponentBlocks(const jpeg_decompress_struct& d)
{
    std::vector<std::pair<int, int>> blocks;
    for (int c = 0; c < d.num_components; ++c)
        blocks.emplace_back(static_cast<int>(d.comp_info[c].width_in_blocks),
                            static_cast<int>(d.comp_info[c].height_in_blocks));
    return blocks;
}

// Adobe's applications store CMYK inverted (0 is full ink) and mark the file
// with their APP14 segment; libjpeg hands the samples over as stored.
void InvertSamples(uint8_t* row, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        row[i] = static_cast<uint8_t>(255 - row[i]);
}

int32_t PelsPerMeter(int unit, UINT16 density, int32_t otherwise)
{
    switch (unit) {
    case kJfifDotsPerInch:
        return density * 3937 / 100;
    case kJfifDotsPerCentimetre:
        return density * 100;
    default:
        return otherwise;
    }
}

UINT16 DotsPerInch(int32_t pelsPerMeter)
{
    return static_cast<UINT16>(std::clamp(MulDiv(pelsPerMeter, 100, 3937), 0, 0xFFFF));
}

// An image without IPTC records whose XMP holds descriptive properties (one
// read from a PNG, which keeps them in XMP alone) gets its records back from
// the XMP, so that readers of IPTC find them in the JPEG again. An entry
// without data otherwise.
QV::MetaData IptcFromXmp(const QV::Image& image)
{
    const QV::MetaData xmp = image.GetMetaData(QV::MetaDataXmp);
    if (!image.GetMetaData(QV::MetaDataIptc).Data.IsEmpty() || xmp.Data.IsEmpty())
        return QV::MetaData(QV::MetaDataIptc);
    CPropertyServerIPTC server(QV::MetaData(QV::MetaDataIptc), xmp);
    server.CopyXmpIntoIptc();
    return server.GetIptcMetaData();
}

// Keeps the date of the image-level facts and asks for no pixels, so that the
// decoder stops after the segments before the image data.
class JpegDateTakenSink final : public QV::IImageStream {
public:
    void CreatePage(const RECT&, QV::PixelFormat, bool) override {}
    void SetLine(int, const uint8_t*) override {}
    void SetPalette(const uint32_t*) override {}
    void Finish() override {}
    SIZE GetThumbnailSize() override { return SIZE{1, 1}; }
    bool IsThumbnail() override { return true; }
    bool ContinueAfterMetaData() override { return false; }
    bool WantOriginalStream() override { return false; }
    void AddPageFlags(uint32_t) override {}
    void AddImageFlags(uint32_t) override {}
    void SetFrameDelay(int) override {}
    void SetDisposalMethod(int) override {}
    void SetBackgroundColor(COLORREF) override {}
    void SetTransparentColor(COLORREF) override {}
    void SetStatistics(const std::wstring&) override {}
    void SetLoaderName(const std::wstring&) override {}
    void SetProperties(const QV::ImageProperties& properties) override { dateTaken = properties.DateTaken; }
    void SetMetaDataFromStream(QV::IStreamIn&, int) override {}
    void SetMetaData(const QV::MetaData&) override {}
    void SetDescription(const QV::MetaData&, const QV::MetaData&) override {}

    FILETIME dateTaken{0, 0};
};

// The file's sampling and quantisation tables, from its header; those of a
// grey or YCbCr file only (a CMYK file's tables do not fit the encoder's YCbCr).
QV::SourceEncoding JpegEncodingOf(const jpeg_decompress_struct& d)
{
    QV::SourceEncoding encoding;
    encoding.Format = kJpegFormat.Key;
    encoding.BitsPerSample = d.data_precision;
    encoding.Progressive = d.progressive_mode != FALSE;
    if (d.num_components != 1 && d.num_components != 3)
        return encoding;
    for (int i = 0; i < d.num_components; ++i) {
        const jpeg_component_info& component = d.comp_info[i];
        const JQUANT_TBL* table =
            component.quant_tbl_no >= 0 && component.quant_tbl_no < NUM_QUANT_TBLS ? d.quant_tbl_ptrs[component.quant_tbl_no]
                                                                                   : nullptr;
        if (table == nullptr)
            return encoding;
        encoding.HorizontalSampling[i] = static_cast<uint8_t>(component.h_samp_factor);
        encoding.VerticalSampling[i] = static_cast<uint8_t>(component.v_samp_factor);
        std::copy(std::begin(table->quantval), std::end(table->quantval), encoding.Tables[i].begin());
    }
    encoding.Components = d.num_components;
    return encoding;
}

// The encoder takes the source's tables and sampling: a grey source's one
// table serves all three components, which it samples alike.
void UseSourceTables(jpeg_compress_struct& c, const QV::SourceEncoding& source)
{
    if (source.Components != 1 && source.Components != 3)
        return;
    int tables = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t from = source.Components == 1 ? 0 : static_cast<std::size_t>(i);
        c.comp_info[i].h_samp_factor = source.Components == 1 ? 1 : source.HorizontalSampling[from];
        c.comp_info[i].v_samp_factor = source.Components == 1 ? 1 : source.VerticalSampling[from];
        // Components that shared a table share it again, as readers judge
        // a file's quality by its tables.
        if (i > 0 && (source.Components == 1 || source.Tables[from] == source.Tables[from - 1])) {
            c.comp_info[i].quant_tbl_no = c.comp_info[i - 1].quant_tbl_no;
            continue;
        }
        std::array<unsigned int, DCTSIZE2> steps{};
        bool baseline = true;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            steps[k] = std::max<unsigned int>(1, source.Tables[from][k]);
            baseline = baseline && steps[k] <= 255;
        }
        jpeg_add_quant_table(&c, tables, steps.data(), 100, baseline ? TRUE : FALSE);
        c.comp_info[i].quant_tbl_no = tables++;
    }
}

} // namespace

CLoadJpg::Decompressor::Decompressor(jpeg_error_mgr& error, void* client)
{
    info.err = &error;
    jpeg_create_decompress(&info);
    info.client_data = client;
}

CLoadJpg::Decompressor::~Decompressor() { jpeg_destroy_decompress(&info); }

CLoadJpg::Compressor::Compressor(jpeg_error_mgr& error, void* client)
{
    info.err = &error;
    jpeg_create_compress(&info);
    info.client_data = client;
}

CLoadJpg::Compressor::~Compressor() { jpeg_destroy_compress(&info); }

CLoadJpg::CLoadJpg()
    : m_error(ThrowingErrorManager()), m_decompressor(m_error, this), m_compressor(m_error, this)
{
    m_error.output_message = &KeepWarning;
}

void CLoadJpg::KeepWarning(j_common_ptr codec)
{
    auto* self = static_cast<CLoadJpg*>(codec->client_data);
    if (self == nullptr || !self->m_firstWarning.empty())
        return;
    char message[JMSG_LENGTH_MAX];
    (*codec->err->format_message)(codec, message);
    self->m_firstWarning = message;
}

CLoadJpg::~CLoadJpg() = default;

void CLoadJpg::ReadSettings(QV::IPropertyArchive* archive)
{
    archive->ReadInt(L"Quality", Quality);
    archive->ReadBool(L"Progressive", Progressive);
    archive->ReadBool(L"Arithmetic", Arithmetic);
    archive->ReadBool(L"Optimize", Optimize);
}

void CLoadJpg::WriteSettings(QV::IPropertyArchive* archive)
{
    archive->WriteInt(L"Quality", Quality);
    archive->WriteBool(L"Progressive", Progressive);
    archive->WriteBool(L"Arithmetic", Arithmetic);
    archive->WriteBool(L"Optimize", Optimize);
}

bool CLoadJpg::ShowOptionsDialog(const QV::Image& preview)
{
    const QV::JpegOptionsPage page = QV::g_jpegOptionsPage.Get();
    return page != nullptr && page(*this, preview);
}

bool CLoadJpg::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    if (!StartsAsJpeg(stream))
        return false;
    const AbortOnExit reset(reinterpret_cast<j_common_ptr>(&m_decompressor.info));
    try {
        return Decode(stream, sink, status);
    } catch (const LibraryError& error) {
        // The decoder's message is about the file.
        throw QV::invalid_file(std::string("JPEG: ") + error.what());
    }
}

std::optional<QV::SourceEncoding> CLoadJpg::ReadEncoding(QV::IStreamIn& stream)
{
    if (!StartsAsJpeg(stream))
        return std::nullopt;
    const AbortOnExit reset(reinterpret_cast<j_common_ptr>(&m_decompressor.info));
    try {
        const QV::JpegStreamSource source(m_decompressor.info, stream);
        if (jpeg_read_header(&m_decompressor.info, TRUE) != JPEG_HEADER_OK)
            return std::nullopt;
        return JpegEncodingOf(m_decompressor.info);
    } catch (const LibraryError&) {
        return std::nullopt;
    }
}

QV::MetaDataDate CLoadJpg::ReadDateTaken(QV::IStreamIn& stream, FILETIME& taken)
{
    JpegDateTakenSink sink;
    if (!Read(std::wstring(), stream, sink, QV::g_NullStatus))
        return QV::MetaDataDate::OtherFormat;
    if (sink.dateTaken.dwLowDateTime == 0 && sink.dateTaken.dwHighDateTime == 0)
        return QV::MetaDataDate::Absent;
    taken = sink.dateTaken;
    return QV::MetaDataDate::Found;
}

bool CLoadJpg::Decode(QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    jpeg_decompress_struct& d = m_decompressor.info;
    QV::ImageProperties properties;

    const uint64_t streamBytes = BytesFromHere(stream);
    const QV::JpegStreamSource source(d, stream);
    m_error.num_warnings = 0;
    m_firstWarning.clear();
    for (const int marker : {QV::kJpegApp1, QV::kJpegApp2, QV::kJpegApp13})
        jpeg_save_markers(&d, marker, kKeptSegmentLimit);
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK)
        throw QV::invalid_file("JPEG: no image header");
    if (d.image_width > QV::kJpegMaxDimension || d.image_height > QV::kJpegMaxDimension)
        throw QV::invalid_file("JPEG: the image is larger than 32767 pixels a side");
    if (streamBytes > 0)
        QV::CheckJpegDataBehindHeader(static_cast<int>(d.image_width), static_cast<int>(d.image_height),
                                      ComponentBlocks(d), d.arith_code != FALSE, streamBytes);

    const bool thumbnail = sink.IsThumbnail();
    d.scale_num = 1;
    d.scale_denom =
        thumbnail ? ThumbnailDenominator(d.image_width, d.image_height, sink.GetThumbnailSize())
                  : ReductionDenominator(d.image_width, d.image_height,
                                         QV::LeastDecodedSize(sink, SIZE{static_cast<LONG>(d.image_width),
                                                                         static_cast<LONG>(d.image_height)}));
    if (!thumbnail && d.scale_denom > 1)
        sink.AddImageFlags(QV::ImageFlagReduced);
    switch (d.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d.out_color_space = JCS_CMYK;
        break;
    default:
        // The library writes the rows in the page's own blue-green-red order.
        d.out_color_space = JCS_EXT_BGR;
        break;
    }
    d.quantize_colors = FALSE;
    d.dither_mode = JDITHER_NONE;
    d.two_pass_quantize = FALSE;
    d.dct_method = thumbnail ? JDCT_IFAST : JDCT_FLOAT;
    d.do_fancy_upsampling = thumbnail ? FALSE : TRUE;
    d.do_block_smoothing = thumbnail ? FALSE : TRUE;

    const std::vector<QV::JpegSegment> segments = QV::KeptJpegSegments(d);
    const QV::JpegSegmentMetaData found = QV::SortJpegSegments(segments);
    for (const QV::MetaData& exif : found.Exif) {
        QV::ReadExifProperties(exif.Data.Data(), exif.Data.Size(), properties);
        sink.SetMetaData(exif);
    }
    if (const QV::MetaData icc = QV::ReadJpegIccProfile(d); !icc.Data.IsEmpty())
        sink.SetMetaData(icc);
    sink.SetDescription(found.Iptc, found.Xmp);
    sink.SetLoaderName(kFormat.Key);

    const QV::PixelFormat format =
        d.out_color_space == JCS_GRAYSCALE ? QV::PixelFormat8GrayScale : QV::PixelFormat24;
    const int width = static_cast<int>(d.image_width);
    const int height = static_cast<int>(d.image_height);
    const int bits = QV::GetBitsPerPixel(format);
    const std::wstring statistics =
        d.saw_JFIF_marker ? QV::Platform::FormatString(L"%dx%dx%d Jpeg JFIF %d.%d", width, height, bits,
                                                       d.JFIF_major_version, d.JFIF_minor_version)
                          : QV::Platform::FormatString(L"%dx%dx%d Jpeg", width, height, bits);
    sink.SetStatistics(statistics);

    properties.OriginalImageSize = SIZE{width, height};
    properties.OriginalBpp = format;
    properties.XPelsPerMeter = PelsPerMeter(d.density_unit, d.X_density, properties.XPelsPerMeter);
    properties.YPelsPerMeter = PelsPerMeter(d.density_unit, d.Y_density, properties.YPelsPerMeter);
    sink.SetProperties(properties);

    const bool pixels = sink.ContinueAfterMetaData();
    if (pixels) {
        // Before libjpeg sizes its buffers: a progressive file keeps the
        // coefficients of the whole image, a reduced decode the reduced rows.
        jpeg_calc_output_dimensions(&d);
        if (jpeg_has_multiple_scans(&d))
            QV::CheckPixelBudget(d.image_width, d.image_height);
        // What even the reduced decode cannot bring within the budget is
        // refused by the file's own size, which is what the user knows.
        try {
            QV::CheckPixelBudget(d.output_width, d.output_height, sink);
        } catch (const QV::image_too_large&) {
            throw QV::image_too_large(d.image_width, d.image_height);
        }
        if (!jpeg_start_decompress(&d))
            throw QV::invalid_file("JPEG: decoding did not start");
        try {
            if (!DeliverPixels(sink, status))
                return false;
            jpeg_finish_decompress(&d);
            // What the library had to guess (grey rows for a file cut short)
            // is shown, but the viewer says that the file is damaged.
            if (m_error.num_warnings > 0)
                sink.SetStatistics(DamagedStatistics(statistics, m_firstWarning));
        } catch (const LibraryError& error) {
            // The data broke off in the middle of the picture (bytes of
            // something else written into it): the page keeps the rows read
            // before, the rest stays black, and the file is called damaged,
            // as one cut short is, instead of being no picture at all.
            sink.SetStatistics(DamagedStatistics(statistics, error.what()));
        }
    } else {
        jpeg_abort_decompress(&d);
    }
    if (sink.WantOriginalStream())
        sink.SetMetaDataFromStream(stream, QV::MetaDataJpegFile);
    if (pixels)
        sink.Finish();
    return true;
}

bool CLoadJpg::DeliverPixels(QV::IImageStream& sink, QV::IStatus& status)
{
    jpeg_decompress_struct& d = m_decompressor.info;
    const int width = static_cast<int>(d.output_width);
    const int height = static_cast<int>(d.output_height);
    const bool cmyk = d.out_color_space == JCS_CMYK;
    const bool invertedCmyk = cmyk && d.saw_Adobe_marker;
    const QV::PixelFormat format =
        d.out_color_space == JCS_GRAYSCALE ? QV::PixelFormat8GrayScale : QV::PixelFormat24;
    sink.CreatePage(RECT{0, 0, width, height}, format, true);

    // Rows as the sink takes them: padded to the page's stride. CMYK rows are
    // converted into one more row of that stride.
    const auto pageStride = static_cast<std::size_t>(QV::CalcStride(format, width));
    const std::size_t decodedStride = cmyk ? 4 * static_cast<std::size_t>(width) : pageStride;
    const QV::CountedBytes buffer = QV::AllocZeroed(kRowsPerBatch * decodedStride + (cmyk ? pageStride : 0));
    JSAMPROW rows[kRowsPerBatch];
    for (int i = 0; i < kRowsPerBatch; ++i)
        rows[i] = buffer.get() + i * decodedStride;
    uint8_t* converted = buffer.get() + kRowsPerBatch * decodedStride;

    while (d.output_scanline < d.output_height) {
        const int first = static_cast<int>(d.output_scanline);
        // Rows the page holds are decoded straight into it (its padding stays
        // as the page was made: zeros, as the buffer's); CMYK rows are
        // converted on the way, so they keep the buffer.
        JSAMPROW batch[kRowsPerBatch];
        for (int i = 0; i < kRowsPerBatch; ++i) {
            uint8_t* target = cmyk || first + i >= height ? nullptr : sink.GetLineBuffer(first + i);
            batch[i] = target != nullptr ? target : rows[i];
        }
        const int count = static_cast<int>(jpeg_read_scanlines(&d, batch, kRowsPerBatch));
        for (int i = 0; i < count; ++i) {
            const uint8_t* row = batch[i];
            if (cmyk) {
                if (invertedCmyk)
                    InvertSamples(rows[i], decodedStride);
                QV::CmykRowToBgr(converted, rows[i], width);
                row = converted;
            }
            sink.SetLine(first + i, row);
        }
        if (status.IsCancelled()) {
            ReportCancelled(status);
            return false;
        }
        status.Progress(static_cast<int>(d.output_scanline), height);
    }
    return true;
}

bool CLoadJpg::Write(const std::wstring&, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status)
{
    status.SetStatusText(QV::Platform::FormatString(g_Application.GetString(QV::kEncodingTextId), GetTitle()));
    // A kept file changed or gone since it was read cannot be rewritten without
    // loss; the pixels, which are still the image's, are encoded instead, so
    // that the save is not refused.
    if (!image.Pages.empty() && image.HasMetaData(QV::MetaDataJpegFile) &&
        image.GetMetaData(QV::MetaDataJpegFile).IsReadable()) {
        if (const QV::KeptJpegRewriter rewrite = QV::g_keptJpegRewriter.Get(); rewrite != nullptr)
            return rewrite(stream, image, status);
    }
    const AbortOnExit reset(reinterpret_cast<j_common_ptr>(&m_compressor.info));
    return Encode(stream, image, status);
}

bool CLoadJpg::Encode(QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status)
{
    if (image.Pages.empty())
        return false;
    const QV::Page page = image.GetFirstPage();
    const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
    if (!lock)
        return false;
    const int width = page.GetWidth();
    const int height = page.GetHeight();

    jpeg_compress_struct& c = m_compressor.info;
    const QV::JpegStreamDestination destination(c, stream);
    c.image_width = static_cast<JDIMENSION>(std::max(width, 0));
    c.image_height = static_cast<JDIMENSION>(std::max(height, 0));
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.density_unit = kJfifDotsPerInch;
    c.X_density = DotsPerInch(image.Properties.XPelsPerMeter);
    c.Y_density = DotsPerInch(image.Properties.YPelsPerMeter);
    jpeg_set_quality(&c, std::clamp(Quality, 0, 100), TRUE);
    const QV::SourceEncoding* source = WritingAs(kFormat.Key);
    if (source != nullptr)
        UseSourceTables(c, *source);
    if (source != nullptr ? source->Progressive : Progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);

    QV::JpegCompressorMarkerWriter writer(c, image.Properties.Orientation);
    for (const QV::MetaData& entry : image.MetaData)
        QV::WriteJpegMetaData(entry, writer);
    if (const QV::MetaData iptc = IptcFromXmp(image); !iptc.Data.IsEmpty())
        QV::WriteJpegMetaData(iptc, writer);

    const QV::CountedBytes buffer = QV::AllocZeroed(7 * static_cast<std::size_t>(width));
    auto* pixels = reinterpret_cast<uint32_t*>(buffer.get());
    JSAMPROW row = buffer.get() + 4 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        lock->RenderLine(pixels, y, 0, width);
        for (int x = 0; x < width; ++x) {
            const uint32_t value = pixels[x];
            row[3 * x] = static_cast<uint8_t>(value >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(value);
        }
        jpeg_write_scanlines(&c, &row, 1);
        if (status.IsCancelled()) {
            ReportCancelled(status);
            return false;
        }
        status.Progress(y, height);
    }
    jpeg_finish_compress(&c);
    return true;
}

#include "formats/jpeg/jpeg_transform.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/blob.h"
#include "base/exceptions.h"
#include "base/heap_counters.h"
#include "base/process_globals.h"
#include "base/referenced.h"
#include "base/stream_blob.h"
#include "formats/image_loader.h"
#include "formats/jpeg/jpeg_limits.h"
#include "formats/jpeg/jpeg_meta_data.h"
#include "formats/jpeg/jpeg_stream_source.h"
#include "formats/property_server_iptc.h"
#include "imaging/pixel_budget.h"
#include "platform/string_table.h"
#include "platform/format.h"
#include "platform/large_page_buffer.h"
#include "platform/text.h"
#include "platform/byte_order.h"
#include "formats/jpeg/jpeg_library.h"
#include "formats/loader_texts.h"

namespace {

constexpr UINT kTransformText = 446;  // "JPG Transform"

constexpr uint8_t kStartOfImage = 0xD8;
constexpr int kAdobeMarker = JPEG_APP0 + 14;

constexpr std::size_t kIccChunkDataBytes = QV::kJpegMaxSegmentData - QV::kJpegIccChunkHeaderBytes;

// Raises the library's own error, with its message, through the codec's exit.
[[noreturn]] void Fail(jpeg_decompress_struct& codec, int code)
{
    codec.err->msg_code = code;
    (*codec.err->error_exit)(reinterpret_cast<j_common_ptr>(&codec));
    throw std::logic_error("the JPEG error exit returned");
}

bool SwapsAxes(int code)
{
    return code == QV::JpegTransformTranspose || code == QV::JpegTransformTransverse ||
           code == QV::JpegTransformRotate90 || code == QV::JpegTransformRotate270;
}

// A run of bytes already in memory, read as a stream.
class BytesStreamIn final : public QV::StreamConstBlob {
public:
    explicit BytesStreamIn(std::span<const uint8_t> bytes) : StreamConstBlob(bytes.data(), bytes.size()) {}
};

// What the transformation needs to know of a JPEG stream, from its header.
struct JpegHeader {
    int width = 0;
    int height = 0;
    // The block grid that a lossless crop starts on: one block for a single
    // component, else the largest sampling factors' worth.
    int mcuWidth = DCTSIZE;
    int mcuHeight = DCTSIZE;
    bool jfif = false;
    bool arithmetic = false;
    int densityUnit = 0;
    J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
    // The first component (the luminance of a YCbCr file) has the largest
    // sampling factors, as the library's grey conversion needs.
    bool firstComponentFull = true;
    // Each component's size in blocks (width, height).
    std::vector<std::pair<int, int>> componentBlocks;
    // The comment and application segments in file order, when asked for.
    std::vector<std::pair<int, std::vector<uint8_t>>> segments;
};

// Whether the file holds a scan for every component of its frame before its
// end. The library's turns that swap the axes read the source's coefficients
// a column at a time, and clears the rows that no scan defined again at every
// such read: for a component without a scan the work grows with the square of
// the image's size (a few hundred bytes declaring 15 megapixels take many
// seconds). True when no frame is found: the library then names the fault.
bool EveryComponentHasAScan(std::span<const uint8_t> file)
{
    std::array<bool, 256> inFrame{};
    std::array<bool, 256> scanned{};
    bool frame = false;
    std::size_t at = 2;
    while (at + 4 <= file.size()) {
        if (file[at] != 0xFF) {
            // Entropy-coded data, most of the file: straight on to its next 0xFF.
            const void* next = std::memchr(&file[at], 0xFF, file.size() - at);
            if (next == nullptr)
                break;
            at = static_cast<std::size_t>(static_cast<const uint8_t*>(next) - file.data());
            continue;
        }
        const uint8_t marker = file[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // a stuffed byte, TEM or a restart marker: no length
            continue;
        }
        if (marker == 0xD9)
            break;  // end of image
        const std::size_t length = QV::LoadBE16(&file[at + 2]);
        if (length < 2) {
            // The library skips nothing for such a length and looks for the
            // next marker after it.
            at += 4;
            continue;
        }
        const std::size_t end = at + 2 + length;
        if (end > file.size())
            break;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                  marker != 0xCC;
        if (startOfFrame && !frame && at + 10 <= end) {
            frame = true;
            const std::size_t count = file[at + 9];
            for (std::size_t i = 0; i < count && at + 10 + 3 * i < end; ++i)
                inFrame[file[at + 10 + 3 * i]] = true;
        } else if (marker == 0xDA && at + 5 <= end) {
            const std::size_t count = file[at + 4];
            for (std::size_t i = 0; i < count && at + 5 + 2 * i < end; ++i)
                scanned[file[at + 5 + 2 * i]] = true;
        }
        at = end;
    }
    for (std::size_t id = 0; id < inFrame.size(); ++id)
        if (inFrame[id] && !scanned[id])
            return false;
    return true;
}

// Reads the header only, with a copy of every comment and application
// segment when `keepSegments`; the library's errors (not a JPEG file, a
// damaged header) come out as its exceptions.
JpegHeader ReadHeader(jpeg_decompress_struct& d, std::span<const uint8_t> bytes, bool keepSegments = false)
{
    BytesStreamIn stream(bytes);
    const QV::JpegStreamSource source(d, stream);
    if (keepSegments) {
        // A segment's body is at most 65533 bytes: the limit keeps every one whole.
        jpeg_save_markers(&d, JPEG_COM, 0xFFFF);
        for (int app = 0; app < 16; ++app)
            jpeg_save_markers(&d, JPEG_APP0 + app, 0xFFFF);
    } else {
        for (const int marker : {QV::kJpegApp1, QV::kJpegApp2, QV::kJpegApp13})
            jpeg_save_markers(&d, marker, 0);
    }
    jpeg_read_header(&d, TRUE);
    JpegHeader header;
    header.width = static_cast<int>(d.image_width);
    header.height = static_cast<int>(d.image_height);
    if (d.num_components > 1) {
        header.mcuWidth = d.max_h_samp_factor * DCTSIZE;
        header.mcuHeight = d.max_v_samp_factor * DCTSIZE;
    }
    header.arithmetic = d.arith_code != FALSE;
    header.jfif = d.saw_JFIF_marker;
    header.densityUnit = d.density_unit;
    header.colorSpace = d.jpeg_color_space;
    header.firstComponentFull = d.num_components > 0 && d.comp_info[0].h_samp_factor == d.max_h_samp_factor &&
                                d.comp_info[0].v_samp_factor == d.max_v_samp_factor;
    for (int c = 0; c < d.num_components; ++c)
        header.componentBlocks.emplace_back(static_cast<int>(d.comp_info[c].width_in_blocks),
                                            static_cast<int>(d.comp_info[c].height_in_blocks));
    for (jpeg_saved_marker_ptr marker = d.marker_list; keepSegments && marker != nullptr; marker = marker->next)
        header.segments.emplace_back(marker->marker,
                                     std::vector<uint8_t>(marker->data, marker->data + marker->data_length));
    jpeg_abort_decompress(&d);
    return header;
}

// Why the file cannot be made grey without recompression, or nothing when it
// can: only the luminance of a YCbCr file, or a grey file as it is, is kept
// as it was coded. A CMYK or RGB file has no channel that is its grey
// picture, and recoding one would lose what this transformation promises to
// keep; it is refused, and the file stays as it was.
std::optional<std::string> GreyscaleRefusal(const JpegHeader& source)
{
    const std::size_t components = source.componentBlocks.size();
    const char* kind = nullptr;
    if ((source.colorSpace == JCS_YCbCr && components == 3) || (source.colorSpace == JCS_GRAYSCALE && components == 1)) {
        if (source.firstComponentFull)
            return std::nullopt;
        kind = "a colour JPEG whose luminance is sampled at less than full resolution";
    } else if (source.colorSpace == JCS_CMYK || source.colorSpace == JCS_YCCK) {
        kind = "a CMYK JPEG";
    } else if (source.colorSpace == JCS_RGB) {
        kind = "an RGB JPEG";
    } else {
        kind = "a JPEG of an unusual colour space";
    }
    return std::string("Cannot make ") + kind +
           " greyscale without recompressing it; the file was left as it was.";
}

// The crop region the library takes: the rectangle checked against the
// (transformed) image, then its left and top moved back onto the block grid,
// the width and height grown by as much, so the region still covers it.
tjregion CropRegion(jpeg_decompress_struct& codec, const JpegHeader& source, int code, const RECT& crop)
{
    const int width = SwapsAxes(code) ? source.height : source.width;
    const int height = SwapsAxes(code) ? source.width : source.height;
    if (crop.left < 0 || crop.top < 0 || crop.right <= crop.left || crop.bottom <= crop.top || crop.right > width ||
        crop.bottom > height)
        Fail(codec, JERR_BAD_CROP_SPEC);
    const int dx = crop.left % source.mcuWidth;
    const int dy = crop.top % source.mcuHeight;
    return tjregion{crop.left - dx, crop.top - dy, crop.right - crop.left + dx, crop.bottom - crop.top + dy};
}

// Progress per row of blocks and the cancel, through the library's custom
// filter, which it calls for every row of every component of the new file
// before it encodes it. The total is each component's rows as the header
// promises, each replaced by the exact count once its first row comes (a
// trimmed or turned file has a little fewer or more).
class RowProgress {
public:
    RowProgress(QV::IStatus& status, const JpegHeader& source, bool swapsAxes, bool greyscale) : m_status(status)
    {
        const std::size_t count = greyscale ? std::min<std::size_t>(1, source.componentBlocks.size())
                                            : source.componentBlocks.size();
        for (std::size_t c = 0; c < count; ++c)
            m_rows.push_back(swapsAxes ? source.componentBlocks[c].first : source.componentBlocks[c].second);
    }

    void Attach(tjtransform& transform)
    {
        transform.data = this;
        transform.customFilter = &RowProgress::Filter;
    }

    bool Cancelled() const { return m_cancelled; }
    // What a status call threw while the library ran; empty when nothing did.
    const std::string& Failure() const { return m_failure; }

private:
    static int Filter(short*, tjregion arrayRegion, tjregion planeRegion, int component, int, tjtransform* transform)
    {
        // Nothing may be thrown through the library's frames.
        try {
            return static_cast<RowProgress*>(transform->data)->Row(arrayRegion, planeRegion, component) ? 0 : -1;
        } catch (const std::exception& error) {
            static_cast<RowProgress*>(transform->data)->m_failure = error.what();
            return -1;
        }
    }

    bool Row(const tjregion& arrayRegion, const tjregion& planeRegion, int component)
    {
        if (m_status.IsCancelled()) {
            m_cancelled = true;
            return false;
        }
        const auto at = static_cast<std::size_t>(component);
        if (arrayRegion.y == 0 && at < m_rows.size())
            m_rows[at] = planeRegion.h / DCTSIZE;
        int total = 0;
        for (const int rows : m_rows)
            total += rows;
        ++m_done;
        m_status.Progress(m_done, std::max(total, m_done));
        return true;
    }

    QV::IStatus& m_status;
    std::vector<int> m_rows;
    int m_done = 0;
    bool m_cancelled = false;
    std::string m_failure;
};

// A transformer instance of the library.
class TurboTransformer {
public:
    TurboTransformer() : m_handle(tjInitTransform())
    {
        if (m_handle == nullptr)
            throw std::runtime_error(tjGetErrorStr2(nullptr));
    }
    ~TurboTransformer() { tjDestroy(m_handle); }
    TurboTransformer(const TurboTransformer&) = delete;
    TurboTransformer& operator=(const TurboTransformer&) = delete;

    operator tjhandle() const { return m_handle; }

private:
    tjhandle m_handle;
};

// The largest file the library may write for a transform of the source: its
// worst case for any chroma subsampling, either way round (a crop is smaller);
// 0 when that is more than one buffer may hold.
std::size_t WorstCaseBytes(const JpegHeader& source)
{
    unsigned long worst = 0;
    for (int subsampling = 0; subsampling < TJ_NUMSAMP; ++subsampling) {
        for (const unsigned long bytes :
             {tjBufSize(source.width, source.height, subsampling), tjBufSize(source.height, source.width, subsampling)}) {
            if (bytes == static_cast<unsigned long>(-1) || bytes > static_cast<unsigned long>(INT_MAX))
                return 0;
            worst = std::max(worst, bytes);
        }
    }
    return worst;
}

// The transformed file the library writes, counted in QV::TempBufferBytes
// while it lives.
class TransformedFile {
public:
    TransformedFile() = default;
    ~TransformedFile()
    {
        QV::TempBufferBytes -= static_cast<int64_t>(m_size);
        tjFree(m_libraryData);
    }
    TransformedFile(const TransformedFile&) = delete;
    TransformedFile& operator=(const TransformedFile&) = delete;

    // Transforms `input` into room for the largest file the transform may
    // give, of which the system maps only the pages written to, in large
    // pages where it can (a turned photograph of megabytes costs a handful of
    // page faults instead of thousands). Should that fail, the library's own
    // way, which grows its buffer as it goes, has the last word: it also
    // takes files that outgrow the worst case, which the library does not
    // promise never to meet.
    void Transform(tjhandle transformer, std::span<const uint8_t> input, tjtransform& transform,
                   const JpegHeader& source, const RowProgress& progress)
    {
        if (const std::size_t worst = WorstCaseBytes(source); worst > 0 && MakeRoom(worst)) {
            unsigned char* data = m_room.Data();
            unsigned long size = static_cast<unsigned long>(m_room.Size());
            if (Succeeded(transformer, tjTransform(transformer, input.data(), static_cast<unsigned long>(input.size()),
                                                  1, &data, &size, &transform, TJFLAG_NOREALLOC),
                          data, size)) {
                Keep(transformer, data, size);
                return;
            }
            // A stop asked for is not tried again.
            if (progress.Cancelled() || !progress.Failure().empty())
                throw std::runtime_error(tjGetErrorStr2(transformer));
            m_room = QV::Platform::LargePageBuffer();
        }
        unsigned long size = 0;
        const int result = tjTransform(transformer, input.data(), static_cast<unsigned long>(input.size()), 1,
                                       &m_libraryData, &size, &transform, 0);
        if (!Succeeded(transformer, result, m_libraryData, size))
            throw std::runtime_error(tjGetErrorStr2(transformer));
        Keep(transformer, m_libraryData, size);
    }

    std::span<const uint8_t> Bytes() const { return {m_data, m_size}; }
    // The library's warning when the source was damaged (the rows it could
    // not read are grey in the new file); empty for a sound source.
    const std::string& Damage() const { return m_damage; }

private:
    // A warning (a file cut short, say) still leaves a whole new file, as the
    // decoder still delivers every row of such a file. The library counts an
    // error that came after a warning as a warning too (a damaged file: bad
    // data, then a marker that ends the reading): only a file the library
    // finished, which its end-of-image marker closes, is one. Else the room
    // given holds nothing of it.
    static bool Succeeded(tjhandle transformer, int result, const unsigned char* data, unsigned long size)
    {
        if (result == 0)
            return true;
        return tjGetErrorCode(transformer) == TJERR_WARNING && data != nullptr && size >= 2 &&
               data[size - 2] == 0xFF && data[size - 1] == JPEG_EOI;
    }

    // False when the system will not reserve that much at once; the
    // library's own way asks for less.
    bool MakeRoom(std::size_t bytes)
    {
        try {
            m_room = QV::Platform::LargePageBuffer(bytes);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    void Keep(tjhandle transformer, const unsigned char* data, unsigned long size)
    {
        if (tjGetErrorCode(transformer) == TJERR_WARNING)
            m_damage = tjGetErrorStr2(transformer);
        m_data = data;
        m_size = static_cast<std::size_t>(size);
        QV::TempBufferBytes += static_cast<int64_t>(m_size);
    }

    QV::Platform::LargePageBuffer m_room;
    unsigned char* m_libraryData = nullptr;
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_damage;
};

// Collects the image's metadata segments as bytes, to go into the new file
// behind the codec's own header.
class SegmentBytes final : public QV::IJpegMarkerWriter {
public:
    SegmentBytes(jpeg_decompress_struct& codec, int width, int height, int orientation)
        : m_codec(codec), m_width(width), m_height(height), m_orientation(orientation)
    {
    }

    int ImageWidth() const override { return m_width; }
    int ImageHeight() const override { return m_height; }
    int ImageOrientation() const override { return m_orientation; }

    void WriteMarker(int marker, const uint8_t* data, std::size_t length) override
    {
        if (length > QV::kJpegMaxSegmentData)
            Fail(m_codec, JERR_BAD_LENGTH);
        Head(marker, length);
        Bytes.insert(Bytes.end(), data, data + length);
    }

    void WriteIccProfile(const uint8_t* data, std::size_t length) override
    {
        const std::size_t chunks = (length + kIccChunkDataBytes - 1) / kIccChunkDataBytes;
        if (chunks == 0 || chunks > QV::kJpegIccMaxChunks)
            Fail(m_codec, JERR_BAD_LENGTH);
        for (std::size_t i = 0; i < chunks; ++i) {
            const std::size_t at = i * kIccChunkDataBytes;
            const std::size_t piece = std::min(kIccChunkDataBytes, length - at);
            Head(QV::kJpegApp2, QV::kJpegIccChunkHeaderBytes + piece);
            Bytes.insert(Bytes.end(), std::begin(QV::kJpegIccSignature), std::end(QV::kJpegIccSignature));
            Bytes.push_back(static_cast<uint8_t>(i + 1));
            Bytes.push_back(static_cast<uint8_t>(chunks));
            Bytes.insert(Bytes.end(), data + at, data + at + piece);
        }
    }

    std::vector<uint8_t> Bytes;

private:
    // The marker and the length field, which counts itself.
    void Head(int marker, std::size_t length)
    {
        const std::size_t field = length + 2;
        Bytes.insert(Bytes.end(), {0xFF, static_cast<uint8_t>(marker), static_cast<uint8_t>(field >> 8),
                                   static_cast<uint8_t>(field)});
    }

    jpeg_decompress_struct& m_codec;
    int m_width;
    int m_height;
    int m_orientation;
};

void Put16(uint8_t* at, int value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

UINT16 Density(int32_t pelsPerMeter, int unit)
{
    const int density = unit == kJfifDotsPerCentimetre ? MulDiv(pelsPerMeter, 100, 10000) : MulDiv(pelsPerMeter, 100, 3937);
    return static_cast<UINT16>(std::clamp(density, 0, 0xFFFF));
}

// Where the codec's own header ends in a file it has just written: after the
// start-of-image marker and the JFIF (APP0) and Adobe (APP14) segments that
// follow it. Nothing else stands there, since no segment of the source was
// copied.
std::size_t EndOfCodecHeader(std::span<const uint8_t> file)
{
    if (file.size() < 2 || file[0] != 0xFF || file[1] != kStartOfImage)
        throw QV::invalid_file("transformed JPEG without a start of image");
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF &&
           (file[at + 1] == JPEG_APP0 || file[at + 1] == kAdobeMarker)) {
        const std::size_t next = at + 2 + QV::LoadBE16(&file[at + 2]);
        if (next > file.size())
            break;
        at = next;
    }
    return at;
}

bool StartsWith(const uint8_t* data, std::size_t length, const char* text, std::size_t count)
{
    return length >= count && std::memcmp(data, text, count) == 0;
}

// Whether the codec's own header (EndOfCodecHeader) holds a segment of the
// marker beginning with the text.
bool HasCodecSegment(std::span<const uint8_t> header, int marker, const char* text, std::size_t count)
{
    for (std::size_t at = 2; at + 4 <= header.size();) {
        const std::size_t length = QV::LoadBE16(&header[at + 2]);
        if (length < 2 || at + 2 + length > header.size())
            break;
        if (header[at + 1] == marker && StartsWith(&header[at + 4], length - 2, text, count))
            return true;
        at += 2 + length;
    }
    return false;
}

// A whole file's own segments behind the codec's header, in file order: a
// JFIF or Adobe segment only when the codec wrote none of its own; with an
// editor, the IPTC and XMP segments taken out, edited as one and written last.
void WriteFileSegments(const JpegHeader& source, std::span<const uint8_t> codecHeader,
                       const QV::JpegFileTransform& how, SegmentBytes& segments)
{
    const bool codecJfif = HasCodecSegment(codecHeader, JPEG_APP0, "JFIF", 5);
    const bool codecAdobe = HasCodecSegment(codecHeader, kAdobeMarker, "Adobe", 5);
    std::vector<QV::JpegSegment> descriptive;
    for (const auto& [marker, bytes] : source.segments) {
        const QV::JpegSegment segment{marker, bytes.data(), bytes.size()};
        if ((marker == JPEG_APP0 && codecJfif && StartsWith(bytes.data(), bytes.size(), "JFIF", 5)) ||
            (marker == kAdobeMarker && codecAdobe && StartsWith(bytes.data(), bytes.size(), "Adobe", 5)))
            continue;
        if (how.Editor != nullptr && (QV::IsJpegIptcMarker(segment) || QV::IsJpegXmpMarker(segment))) {
            descriptive.push_back(segment);
            continue;
        }
        segments.WriteMarker(marker, bytes.data(), bytes.size());
    }
    if (how.Editor == nullptr)
        return;
    const QV::JpegSegmentMetaData found = QV::SortJpegSegments(descriptive);
    CPropertyServerIPTC server(found.Iptc, found.Xmp);
    how.Editor->EditMetadata(server);
    QV::WriteJpegMetaData(server.GetIptcMetaData(), segments);
    QV::WriteJpegMetaData(server.GetXmpMetaData(), segments);
}

// Writes the file's coefficients again in the coding asked for (tables made
// for the file, arithmetic coding, progressive scans), which the library's
// transformer does not offer; the new file, without the source's segments.
std::span<const uint8_t> Recode(jpeg_decompress_struct& d, jpeg_compress_struct& c, std::span<const uint8_t> bytes,
                                const QV::JpegFileTransform& how, QV::Blob& recoded)
{
    BytesStreamIn input(bytes);
    const QV::JpegStreamSource source(d, input);
    jpeg_read_header(&d, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
    jpeg_copy_critical_parameters(&d, &c);
    c.optimize_coding = how.Optimize ? TRUE : FALSE;
    c.arith_code = how.Arithmetic ? TRUE : FALSE;
    if (how.Progressive)
        jpeg_simple_progression(&c);
    QV::StreamBlob output(&recoded);
    {
        const QV::JpegStreamDestination destination(c, output);
        jpeg_write_coefficients(&c, coefficients);
        jpeg_finish_compress(&c);
    }
    jpeg_finish_decompress(&d);
    output.Close(nullptr);
    return {recoded.Data(), recoded.Size()};
}

void WriteAll(QV::IStreamOut& output, jpeg_decompress_struct& codec, const uint8_t* data, std::size_t size)
{
    constexpr std::size_t kPiece = 1u << 30;
    while (size > 0) {
        const std::size_t piece = std::min(size, kPiece);
        DWORD written = 0;
        if (!output.Write(data, static_cast<DWORD>(piece), &written) || written != piece)
            Fail(codec, JERR_FILE_WRITE);
        data += piece;
        size -= piece;
    }
}

// Reads into `data` until `size` bytes are in or the stream has no more;
// the count read.
std::size_t ReadInto(QV::IStreamIn& input, uint8_t* data, std::size_t size)
{
    constexpr std::size_t kPiece = 1u << 30;
    std::size_t done = 0;
    while (done < size) {
        DWORD read = 0;
        if (!input.Read(data + done, static_cast<DWORD>(std::min(size - done, kPiece)), &read) || read == 0)
            break;
        done += read;
    }
    return done;
}

// The rest of the stream, from where it stands. When the stream tells its
// size, the bytes go straight into one buffer of that size, so a file is
// neither copied through a buffer nor grown on the way; a stream that
// delivers more than it said grows a copy in `grown`, one that delivers less
// gives what it had.
std::span<const uint8_t> ReadRest(QV::IStreamIn& input, QV::Platform::LargePageBuffer& exact, QV::Blob& grown)
{
    ULONGLONG size = 0;
    input.GetSize(size);
    const ULONGLONG position = input.Seek(FILE_CURRENT, 0);
    std::size_t done = 0;
    if (position < size && size - position <= static_cast<ULONGLONG>(INT32_MAX)) {
        exact = QV::Platform::LargePageBuffer(static_cast<std::size_t>(size - position));
        done = ReadInto(input, exact.Data(), exact.Size());
        if (done < exact.Size())
            return {exact.Data(), done};
    }
    const QV::CountedBytes buffer(QV::AllocByteBuffer(QV::kJpegStreamBufferBytes));
    std::size_t more = ReadInto(input, buffer.get(), QV::kJpegStreamBufferBytes);
    if (more == 0)
        return {exact.Data(), done};
    QV::StreamBlob copy(&grown);
    DWORD written = 0;
    if (done > 0)
        copy.Write(exact.Data(), static_cast<DWORD>(done), &written);
    exact = QV::Platform::LargePageBuffer();
    while (more > 0) {
        copy.Write(buffer.get(), static_cast<DWORD>(more), &written);
        more = ReadInto(input, buffer.get(), QV::kJpegStreamBufferBytes);
    }
    copy.Close(nullptr);
    return {grown.Data(), grown.Size()};
}

// The rest of the stream in memory, as the library's transformer works on
// the whole of it; a read that fails is the item's error.
std::optional<std::span<const uint8_t>> ReadWholeStream(QV::IStreamIn& input, QV::Platform::LargePageBuffer& exact,
                                                        QV::Blob& grown, QV::IStatus& status)
{
    try {
        return ReadRest(input, exact, grown);
    } catch (const std::exception& error) {
        status.SetItemError(QV::Platform::AnsiToWide(error.what()));
        return std::nullopt;
    }
}

} // namespace

bool CLoadJpg::TransformLossless(QV::IStreamOut& output, QV::IStreamIn& input, const QV::Image& image,
                                 QV::IStatus& status)
{
    QV::Platform::LargePageBuffer exact;
    QV::Blob grown;
    const std::optional<std::span<const uint8_t>> bytes = ReadWholeStream(input, exact, grown, status);
    return bytes && TransformLossless(output, *bytes, image, status);
}

bool CLoadJpg::TransformLossless(QV::IStreamOut& output, std::span<const uint8_t> input, const QV::Image& image,
                                 QV::IStatus& status)
{
    status.SetStatusText(QV::Platform::FormatString(g_Application.GetString(QV::kEncodingTextId), GetTitle()));
    return RunTransform(output, input, image, status) && !status.IsCancelled();
}

bool CLoadJpg::TransformFile(QV::IStreamOut& output, QV::IStreamIn& input, const QV::JpegFileTransform& how,
                             QV::IStatus& status)
{
    m_transform = how.Code;
    m_crop = false;
    m_file = &how;
    struct Forget {
        const QV::JpegFileTransform*& file;
        ~Forget() { file = nullptr; }
    } forget{m_file};
    QV::Platform::LargePageBuffer exact;
    QV::Blob grown;
    const std::optional<std::span<const uint8_t>> bytes = ReadWholeStream(input, exact, grown, status);
    // Once the last row is through, a cancel no longer undoes the file.
    return bytes && RunTransform(output, *bytes, QV::Image(), status);
}

bool CLoadJpg::RunTransform(QV::IStreamOut& output, std::span<const uint8_t> input, const QV::Image& image,
                            QV::IStatus& status)
{
    try {
        Transform(output, input, image, status);
    } catch (const std::exception& error) {
        status.SetItemError(QV::Platform::AnsiToWide(error.what()));
        jpeg_abort_decompress(&m_decompressor.info);
        jpeg_abort_compress(&m_compressor.info);
        return false;
    }
    return true;
}

void CLoadJpg::Transform(QV::IStreamOut& output, std::span<const uint8_t> input, const QV::Image& image,
                         QV::IStatus& status)
{
    jpeg_decompress_struct& d = m_decompressor.info;
    const QV::JpegFileTransform* file = m_file;
    m_transformDamage.clear();
    const JpegHeader source = ReadHeader(d, input, file != nullptr);
    // The library holds the coefficients of the whole image, and room for the
    // whole result: a header of a few bytes may ask for gigabytes.
    QV::CheckTransformBudget(source.width, source.height, source.componentBlocks);
    QV::CheckJpegDataBehindHeader(source.width, source.height, source.componentBlocks, source.arithmetic,
                                  input.size());
    if (SwapsAxes(m_transform & ~QV::JpegTransformPerfect) && !EveryComponentHasAScan(input))
        throw std::runtime_error("the file ends before the data of all its colour components");

    tjtransform transform{};
    const int code = m_transform & ~QV::JpegTransformPerfect;
    const bool recode = file != nullptr && (file->Optimize || file->Arithmetic);
    transform.op = code;
    // The source's own segments stay behind: the image's entries, or the
    // file's own segments sorted below, replace them.
    transform.options = TJXOPT_COPYNONE;
    if ((m_transform & QV::JpegTransformPerfect) != 0)
        transform.options |= TJXOPT_PERFECT;
    else if (file != nullptr ? file->Trim : code != QV::JpegTransformNone)
        transform.options |= TJXOPT_TRIM;
    const bool greyscale = file != nullptr && file->Greyscale;
    if (greyscale) {
        if (const std::optional<std::string> refusal = GreyscaleRefusal(source))
            throw std::runtime_error(*refusal);
        transform.options |= TJXOPT_GRAY;
    }
    // A file coded again makes its progressive scans then.
    if ((file != nullptr ? file->Progressive : Progressive) && !recode)
        transform.options |= TJXOPT_PROGRESSIVE;
    if (m_crop) {
        transform.options |= TJXOPT_CROP;
        transform.r = CropRegion(d, source, code, m_cropRect);
    }
    RowProgress progress(status, source, SwapsAxes(code), greyscale);
    progress.Attach(transform);

    status.SetStatusText(g_Application.GetString(kTransformText));
    const TurboTransformer transformer;
    TransformedFile transformed;
    try {
        transformed.Transform(transformer, input, transform, source, progress);
    } catch (const std::runtime_error&) {
        if (progress.Cancelled())
            throw std::runtime_error(QV::Platform::WideToUtf8(QV::Platform::LoadString(QV::kCanceledTextId)));
        if (!progress.Failure().empty())
            throw std::runtime_error(progress.Failure());
        throw;
    }
    m_transformDamage = transformed.Damage();
    std::span<const uint8_t> bytes = transformed.Bytes();
    QV::Blob recoded;
    if (recode)
        bytes = Recode(d, m_compressor.info, bytes, *file, recoded);
    const JpegHeader result = ReadHeader(d, bytes);
    const std::size_t headerEnd = EndOfCodecHeader(bytes);

    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd));
    SegmentBytes segments(d, result.width, result.height, image.Properties.Orientation);
    if (file != nullptr) {
        WriteFileSegments(source, header, *file, segments);
    } else if (!image.Pages.empty()) {
        // The library carries the source's JFIF density only when the source
        // has a JFIF header; the image's resolution replaces it, in the
        // source's own unit when that is dots per centimetre, else in dots per
        // inch as the encoder writes it, so a round trip keeps the value.
        constexpr std::size_t kJfifBytes = 2 + 2 + 5 + 2 + 1 + 4;  // marker, length, "JFIF", version, unit, X, Y
        if (source.jfif && header.size() >= 2 + kJfifBytes && header[3] == JPEG_APP0 &&
            std::memcmp(&header[6], "JFIF", 5) == 0) {
            const int unit = source.densityUnit == kJfifDotsPerCentimetre ? kJfifDotsPerCentimetre : kJfifDotsPerInch;
            header[13] = static_cast<uint8_t>(unit);
            Put16(&header[14], Density(image.Properties.XPelsPerMeter, unit));
            Put16(&header[16], Density(image.Properties.YPelsPerMeter, unit));
        }
        for (const QV::MetaData& entry : image.MetaData)
            QV::WriteJpegMetaData(entry, segments);
    }

    WriteAll(output, d, header.data(), header.size());
    WriteAll(output, d, segments.Bytes.data(), segments.Bytes.size());
    WriteAll(output, d, bytes.data() + headerEnd, bytes.size() - headerEnd);
}

CJpegTransformScope::CJpegTransformScope(QV::JpegTransform code, QV::IImageStream& sink, const QV::Image& image,
                                         QV::IStatus& status)
    : m_sink(&sink), m_image(image), m_status(status)
{
    m_transform = code;
}

CJpegTransformScope::CJpegTransformScope(int left, int top, int right, int bottom, QV::IImageStream& sink,
                                         const QV::Image& image, QV::IStatus& status)
    : m_sink(&sink), m_image(image), m_status(status)
{
    m_crop = true;
    m_cropRect = RECT{left, top, right, bottom};
}

CJpegTransformScope::CJpegTransformScope(QV::IStreamOut& output, const QV::Image& image, QV::IStatus& status)
    : m_image(image), m_status(status), m_output(&output)
{
}

CJpegTransformScope::CJpegTransformScope(QV::IStreamOut& output, const QV::JpegFileTransform& how,
                                         QV::IStatus& status)
    : m_status(status), m_output(&output), m_how(&how)
{
}

bool CJpegTransformScope::TransformFile(QV::IStreamIn& input)
{
    if (m_output == nullptr || m_how == nullptr)
        throw std::logic_error("a whole file's transformation without output");
    m_succeeded = CLoadJpg::TransformFile(*m_output, input, *m_how, m_status);
    return m_succeeded;
}

bool CJpegTransformScope::TransformEntry(const QV::MetaData& entry)
{
    if (entry.Kind != QV::MetaDataJpegFile)
        return true;
    try {
        TransformKept(entry.ReadBytes());
    } catch (const std::exception& error) {
        m_status.SetItemError(QV::Platform::AnsiToWide(error.what()));
    }
    return true;
}

void CJpegTransformScope::TransformKept(const QV::Blob& jpeg)
{
    const std::span<const uint8_t> kept(jpeg.Data(), jpeg.Size());
    if (m_output != nullptr) {
        if (TransformLossless(*m_output, kept, m_image, m_status))
            m_succeeded = true;
        return;
    }
    QV::Blob file;
    QV::StreamBlob stream(&file);
    if (!TransformLossless(stream, kept, m_image, m_status))
        return;
    stream.Seek(FILE_BEGIN, 0);
    if (Read(std::wstring(), stream, *m_sink, m_status))
        m_succeeded = true;
}

namespace QV {

void TransformJpeg(const Image& image, CJpegTransformScope& scope)
{
    for (const MetaData& entry : image.MetaData)
        scope.TransformEntry(entry);
}

bool TransformKeptJpeg(const Image& image, JpegTransform code, IImageStream& sink, IStatus& status)
{
    ScopeObj<CJpegTransformScope> scope(code, sink, image, status);
    TransformJpeg(image, scope);
    return scope.Succeeded();
}

bool CropKeptJpeg(const Image& image, const RECT& rect, IImageStream& sink, IStatus& status)
{
    ScopeObj<CJpegTransformScope> scope(rect.left, rect.top, rect.right, rect.bottom, sink, image, status);
    TransformJpeg(image, scope);
    return scope.Succeeded();
}

bool RewriteKeptJpeg(IStreamOut& output, const Image& image, IStatus& status)
{
    ScopeObj<CJpegTransformScope> scope(output, image, status);
    TransformJpeg(image, scope);
    return scope.Succeeded();
}

bool TransformJpegFile(IStreamIn& input, IStreamOut& output, const JpegFileTransform& how, IStatus& status,
                       std::string* damage)
{
    ScopeObj<CJpegTransformScope> scope(output, how, status);
    const bool done = scope.TransformFile(input);
    if (damage != nullptr)
        *damage = done ? scope.TransformDamage() : std::string();
    return done;
}

} // namespace QV

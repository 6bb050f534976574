#include "formats/load_free_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "base/text_format.h"
#include "formats/byte_reader.h"
#include "formats/free_image_helper.h"
#include "formats/loader_texts.h"
#include "imaging/image_surface_lock.h"
#include "imaging/pixel_budget.h"
#include "platform/byte_order.h"
#include "platform/freeimage.h"
#include "platform/text.h"

namespace {

using QV::Platform::FreeImageBitmap;

// The RAW plug-in's flag: the camera's embedded preview instead of the raw data.
constexpr int kRawPreviewFlag = 1;

// The largest single transfer asked of a stream.
constexpr uint64_t kLargestTransfer = 1u << 30;

// Some of FreeImage's readers (PICT's, for one) read on forever at the end of
// a broken file, one byte at a time. Past this many reads that found the end,
// the read throws FreeImage's own kind of error, a string, which its readers
// catch and answer with no bitmap.
constexpr int kMostReadsAtTheEnd = 4096;
constexpr const char* kEndedEarly = "the file ends early";
// A write that did not take every byte ends the save the same way: some
// writers (JPEG 2000's) would otherwise try the same write forever.
constexpr const char* kWriteFailed = "the file could not be written";
// String 442: "Failed to encode image".
constexpr unsigned kEncodeFailedText = 442;

// FreeImage's texts are 8-bit; null when the library does not know the number.
std::wstring FromLibrary(const char* text) { return text == nullptr ? std::wstring() : QV::Platform::AnsiToWide(text); }

// Every depth a page of the program can have.
constexpr std::array<int, 8> kPageDepths = {1, 2, 4, 8, 15, 16, 24, 32};

} // namespace

std::wstring CLoadFreeImageFactory::GetKey() const
{
    return FromLibrary(FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

std::wstring CLoadFreeImageFactory::GetTitle() const
{
    return FromLibrary(FreeImage_GetFIFDescription(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

std::wstring CLoadFreeImageFactory::GetDescription() const { return GetTitle(); }

std::wstring CLoadFreeImageFactory::GetMimeType() const
{
    return FromLibrary(FreeImage_GetFIFMimeType(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

uint32_t CLoadFreeImageFactory::GetFlags() const
{
    const auto format = static_cast<FREE_IMAGE_FORMAT>(m_format);
    uint32_t flags = 0;
    // FreeImage calls some formats writable that it writes only from its own
    // floating-point bitmaps (HDR, EXR, PFM); the program never has those, so
    // they are not offered for saving.
    if (FreeImage_FIFSupportsWriting(format)) {
        for (const int depth : kPageDepths) {
            if (FreeImage_FIFSupportsExportBPP(format, depth)) {
                flags |= FlagCanWrite;
                break;
            }
        }
    }
    if (format == FIF_JPEG || format == FIF_PNG || format == FIF_GIF)
        flags |= FlagWebFormat;
    return flags;
}

QV::IImageLoader* CLoadFreeImageFactory::CreateLoader() const { return new QV::RefObj<CLoadFreeImage>(m_format); }

std::wstring CLoadFreeImageFactory::GetDefaultExtension() const
{
    const std::wstring name = GetKey();
    const std::vector<std::wstring> extensions = SplitExtensionList(GetExtensions());
    for (const std::wstring& extension : extensions)
        if (AsciiLowerCase(extension) == AsciiLowerCase(name))
            return name;
    // PBMRAW, PGMRAW and PPMRAW list only "pbm", "pgm" and "ppm": a file saved
    // as "x.PBMRAW" would not be found again by its extension.
    return extensions.empty() ? name : AsciiUpperCase(extensions.front());
}

std::wstring CLoadFreeImageFactory::GetExtensions() const
{
    return FromLibrary(FreeImage_GetFIFExtensionList(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

CLoadFreeImage::CLoadFreeImage(int format, Decoding decoding)
    : m_format(format),
      m_decoding(decoding),
      m_name(FromLibrary(FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(format)))),
      m_description(FromLibrary(FreeImage_GetFIFDescription(static_cast<FREE_IMAGE_FORMAT>(format))))
{
}

namespace {

unsigned DLL_CALLCONV ReadRoutine(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return static_cast<FreeImageStreamIo*>(handle)->ReadBytes(buffer, size, count);
}

unsigned DLL_CALLCONV WriteRoutine(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return static_cast<FreeImageStreamIo*>(handle)->WriteBytes(buffer, size, count);
}

int DLL_CALLCONV SeekRoutine(fi_handle handle, long offset, int origin)
{
    return static_cast<FreeImageStreamIo*>(handle)->SeekTo(offset, origin);
}

long DLL_CALLCONV TellRoutine(fi_handle handle)
{
    return static_cast<long>(static_cast<FreeImageStreamIo*>(handle)->Position());
}

FreeImageIO g_routines = {ReadRoutine, WriteRoutine, SeekRoutine, TellRoutine};

// Moves the stream to an absolute position; false when it did not get there.
bool MoveStream(QV::IStreamCommon& stream, int64_t position)
{
    return position >= 0 && stream.Seek(FILE_BEGIN, position) == static_cast<ULONGLONG>(position);
}

// Where the stream stands now; 0 when it cannot tell.
int64_t CurrentPosition(QV::IStreamCommon& stream)
{
    const ULONGLONG position = stream.Seek(FILE_CURRENT, 0);
    return position == INVALID_SET_FILE_POINTER || position > INT64_MAX ? 0 : static_cast<int64_t>(position);
}

} // namespace

FreeImageStreamIo::FreeImageStreamIo(QV::IStreamIn& input) : m_input(&input), m_position(CurrentPosition(input)) {}

FreeImageStreamIo::FreeImageStreamIo(QV::IStreamOut& output) : m_output(&output), m_position(CurrentPosition(output))
{
}

FreeImageIO* FreeImageStreamIo::Routines() { return &g_routines; }

void FreeImageStreamIo::RethrowCaught()
{
    if (m_caught)
        std::rethrow_exception(std::exchange(m_caught, nullptr));
}

QV::IStreamCommon& FreeImageStreamIo::Stream() const
{
    if (m_input != nullptr)
        return *m_input;
    return *m_output;
}

int64_t FreeImageStreamIo::StreamSize() const
{
    ULONGLONG size = 0;
    Stream().GetSize(size);
    return static_cast<int64_t>(std::min<ULONGLONG>(size, INT64_MAX));
}

unsigned FreeImageStreamIo::ReadBytes(void* buffer, unsigned size, unsigned count)
{
    if (m_input == nullptr || size == 0 || m_caught)
        return 0;
    if (m_pastEnd) {
        std::memset(buffer, 0, static_cast<std::size_t>(uint64_t{size} * count));
        if (++m_readsAtTheEnd > kMostReadsAtTheEnd)
            throw kEndedEarly;
        return 0;
    }
    const uint64_t wanted = uint64_t{size} * count;
    uint64_t done = 0;
    try {
        while (done < wanted) {
            const auto ask = static_cast<DWORD>(std::min(wanted - done, kLargestTransfer));
            DWORD read = 0;
            const bool ok = m_input->Read(static_cast<uint8_t*>(buffer) + done, ask, &read);
            done += std::min<DWORD>(read, ask);
            if (!ok || read < ask)
                break;
        }
    } catch (...) {
        m_caught = std::current_exception();
    }
    m_position += static_cast<int64_t>(done);
    // Some readers build their picture from what they asked for whatever they
    // got: what the file did not have reads as zeros, not as old memory.
    std::memset(static_cast<uint8_t*>(buffer) + done, 0, static_cast<std::size_t>(wanted - done));
    if (done < wanted && ++m_readsAtTheEnd > kMostReadsAtTheEnd && !m_caught)
        throw kEndedEarly;
    return static_cast<unsigned>(done / size);
}

unsigned FreeImageStreamIo::WriteBytes(const void* buffer, unsigned size, unsigned count)
{
    if (m_output == nullptr || size == 0 || m_writeFailed)
        return 0;
    if (m_caught) {
        // A seek found the stream broken: this write cannot land either.
        m_writeFailed = true;
        if (m_throwFailedWrites)
            throw kWriteFailed;
        return 0;
    }
    const uint64_t wanted = uint64_t{size} * count;
    uint64_t done = 0;
    try {
        while (done < wanted) {
            const auto ask = static_cast<DWORD>(std::min(wanted - done, kLargestTransfer));
            DWORD written = 0;
            const bool ok = m_output->Write(static_cast<const uint8_t*>(buffer) + done, ask, &written);
            done += std::min<DWORD>(written, ask);
            if (!ok || written < ask)
                break;
        }
    } catch (...) {
        m_caught = std::current_exception();
    }
    m_position += static_cast<int64_t>(done);
    if (done < wanted) {
        m_writeFailed = true;
        if (m_throwFailedWrites)
            throw kWriteFailed;
    }
    return static_cast<unsigned>(done / size);
}

int FreeImageStreamIo::SeekTo(int64_t offset, int origin)
{
    if (m_caught)
        return -1;
    try {
        int64_t base = 0;
        if (origin == SEEK_CUR)
            base = m_position;
        else if (origin == SEEK_END)
            base = StreamSize();
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
            return -1;
        const int64_t target = base + offset;
        if (m_input != nullptr && target >= StreamSize()) {
            // Nothing is read there; the memory streams could not even stand at the end.
            m_position = target;
            m_pastEnd = true;
            return 0;
        }
        if (!MoveStream(Stream(), target)) {
            if (!m_pastEnd)
                MoveStream(Stream(), m_position);
            return -1;
        }
        m_position = target;
        m_pastEnd = false;
        return 0;
    } catch (...) {
        m_caught = std::current_exception();
        return -1;
    }
}

namespace {

// The page format of a standard bitmap; false for depths a page cannot take as they are.
bool PageFormatOf(FIBITMAP* bitmap, QV::PixelFormat& format)
{
    switch (FreeImage_GetBPP(bitmap)) {
    case 1: format = QV::PixelFormat1; return true;
    case 4: format = QV::PixelFormat4; return true;
    case 8: format = QV::PixelFormat8; return true;
    case 16:
        format = FreeImage_GetGreenMask(bitmap) == FI16_565_GREEN_MASK ? QV::PixelFormat565 : QV::PixelFormat555;
        return true;
    case 24: format = QV::PixelFormat24; return true;
    case 32: format = QV::PixelFormat32; return true;
    default: return false;
    }
}

// A bitmap whose pixels a page can take as they are: standard bitmaps stay;
// 16 bits per channel become 32-bit colour, 16-bit grey 8-bit grey (its high
// byte). Null for the kinds FreeImage cannot convert so (floating point, signed
// and 32-bit integers, complex numbers).
FreeImageBitmap ToStandardBitmap(FreeImageBitmap bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
    if (type == FIT_BITMAP)
        return bitmap;
    FreeImageBitmap converted(FreeImage_ConvertTo32Bits(bitmap.get()));
    if (!converted && type == FIT_UINT16)
        converted.reset(FreeImage_ConvertTo8Bits(bitmap.get()));
    return converted;
}

// FreeImage's readers of these formats take any bytes for a picture, as the
// formats have no signature to check: the file is checked first.
bool HasItsFormatsMark(FREE_IMAGE_FORMAT format, FreeImageStreamIo& io)
{
    FreeImageIO* routines = FreeImageStreamIo::Routines();
    const int64_t start = io.Position();
    bool marked = true;
    if (format == FIF_KOALA) {
        // FreeImage's own check: the load address of the C64 program.
        marked = FreeImage_ValidateFromHandle(format, routines, io.Handle()) != FALSE;
    } else if (format == FIF_PCD) {
        // A Photo CD image pac names itself in its second sector.
        constexpr char kMark[] = "PCD_IPI";
        constexpr long kMarkOffset = 2048;
        char mark[sizeof kMark - 1] = {};
        marked = io.SeekTo(start + kMarkOffset, SEEK_SET) == 0 &&
                 io.ReadBytes(mark, sizeof mark, 1) == 1 && std::memcmp(mark, kMark, sizeof mark) == 0;
    }
    io.SeekTo(start, SEEK_SET);
    return marked;
}

// FreeImage's readers of the raw netpbm forms, TARGA and WBMP make a picture of
// a file cut short without a word, its missing rows black. Their headers
// declare how many bytes the pixels take: a file shorter than that is damaged.

// The most header bytes looked at: a netpbm header is a few numbers, with
// comments that a longer one would not be judged by.
constexpr std::size_t kMostHeaderBytes = 4096;

// The bytes left in the stream from its position.
uint64_t BytesLeft(QV::IStreamIn& stream)
{
    ULONGLONG size = 0;
    stream.GetSize(size);
    const ULONGLONG position = stream.Seek(FILE_CURRENT, 0);
    return position == INVALID_SET_FILE_POINTER || position > size ? 0 : size - position;
}

// a * b * c, false when it does not fit.
bool BytesProduct(uint64_t a, uint64_t b, uint64_t c, uint64_t& product)
{
    if ((b != 0 && a > UINT64_MAX / b) || (c != 0 && a * b > UINT64_MAX / c))
        return false;
    product = a * b * c;
    return true;
}

bool IsNetpbmSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The raw netpbm forms (P4 bitmap, P5 grey, P6 colour): the header's numbers,
// then one white-space byte, then the rows. False for the plain (text) forms
// and for a header that cannot be read, which FreeImage judges itself.
bool NetpbmDeclaredBytes(QV::IStreamIn& stream, uint64_t& header, uint64_t& pixels)
{
    std::array<uint8_t, kMostHeaderBytes> bytes{};
    const std::size_t count = PeekStreamBytes(stream, bytes.data(), bytes.size());
    if (count < 3 || bytes[0] != 'P' || bytes[1] < '4' || bytes[1] > '6')
        return false;
    const int form = bytes[1] - '0';
    std::size_t at = 2;
    std::array<uint64_t, 3> numbers{};
    const std::size_t wanted = form == 4 ? 2 : 3;
    for (std::size_t n = 0; n < wanted; ++n) {
        while (at < count && (IsNetpbmSpace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < count && bytes[at] != '\n' && bytes[at] != '\r')
                    ++at;
            else
                ++at;
        }
        if (at >= count || bytes[at] < '0' || bytes[at] > '9')
            return false;
        for (; at < count && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
            numbers[n] = numbers[n] * 10 + static_cast<uint64_t>(bytes[at] - '0');
            if (numbers[n] > UINT32_MAX)
                return false;
        }
    }
    if (at >= count || !IsNetpbmSpace(bytes[at]))
        return false;
    header = at + 1;
    const uint64_t width = numbers[0];
    const uint64_t height = numbers[1];
    const uint64_t sampleBytes = form != 4 && numbers[2] > 255 ? 2 : 1;
    if (form == 4)
        return BytesProduct((width + 7) / 8, height, 1, pixels);
    return BytesProduct(width * sampleBytes, height, form == 6 ? 3 : 1, pixels);
}

// Whether `bytes` bytes of TARGA run-length packets, from the stream's
// position, hold `total` pixels of `pixelBytes` each.
bool TargaPacketsComplete(QV::IStreamIn& stream, uint64_t bytes, uint64_t total, uint64_t pixelBytes)
{
    constexpr DWORD kChunk = 64 * 1024;
    std::vector<uint8_t> chunk(kChunk);
    uint64_t chunkStart = 0;  // of the bytes after the header
    DWORD chunkSize = 0;
    uint64_t at = 0;
    uint64_t pixels = 0;
    while (pixels < total) {
        if (at >= bytes)
            return false;
        if (at >= chunkStart + chunkSize) {
            // Raw packets are stepped over: the next chunk starts at the next packet.
            if (at != chunkStart + chunkSize &&
                stream.Seek(FILE_CURRENT, static_cast<LONGLONG>(at - chunkStart - chunkSize)) == INVALID_SET_FILE_POINTER)
                return false;
            chunkStart = at;
            if (!stream.Read(chunk.data(), kChunk, &chunkSize) || chunkSize == 0)
                return false;
        }
        const uint8_t packet = chunk[static_cast<std::size_t>(at - chunkStart)];
        const uint64_t run = (packet & 0x7Fu) + 1u;
        at += 1 + ((packet & 0x80u) != 0 ? pixelBytes : run * pixelBytes);
        pixels += run;
    }
    return at <= bytes;
}

// TARGA: the header, its identification text and colour map, then the
// pixels, stored or in run-length packets.
bool TargaCutShort(QV::IStreamIn& stream)
{
    std::array<uint8_t, 18> header{};
    if (PeekStreamBytes(stream, header.data(), header.size()) != header.size())
        return false;
    const unsigned kind = header[2];
    const bool packed = kind == 9 || kind == 10 || kind == 11;
    if (!(packed || kind == 1 || kind == 2 || kind == 3))
        return false;
    const uint64_t mapBytes = header[1] == 1 ? uint64_t{QV::LoadLE16(&header[5])} * ((header[7] + 7u) / 8u) : 0;
    const uint64_t start = header.size() + header[0] + mapBytes;
    const uint64_t total = uint64_t{QV::LoadLE16(&header[12])} * QV::LoadLE16(&header[14]);
    const uint64_t pixelBytes = (header[16] + 7u) / 8u;
    const uint64_t left = BytesLeft(stream);
    if (left < start)
        return true;
    if (!packed)
        return left - start < total * pixelBytes;
    const ULONGLONG position = stream.Seek(FILE_CURRENT, 0);
    if (stream.Seek(FILE_CURRENT, static_cast<LONGLONG>(start)) == INVALID_SET_FILE_POINTER)
        return false;
    const bool complete = TargaPacketsComplete(stream, left - start, total, pixelBytes);
    stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(position));
    return !complete;
}

// A WBMP number: seven bits a byte, the high bit set on all but the last.
bool WbmpNumber(const uint8_t* bytes, std::size_t count, std::size_t& at, uint64_t& value)
{
    value = 0;
    for (int n = 0; n < 5 && at < count; ++n) {
        const uint8_t byte = bytes[at++];
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0)
            return true;
    }
    return false;
}

// WBMP of type 0 without extension headers (the only kind written): type,
// header byte, width, height, then rows of whole bytes.
bool WbmpCutShort(QV::IStreamIn& stream)
{
    std::array<uint8_t, 16> bytes{};
    const std::size_t count = PeekStreamBytes(stream, bytes.data(), bytes.size());
    std::size_t at = 0;
    uint64_t type = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    if (!WbmpNumber(bytes.data(), count, at, type) || type != 0 || at >= count || (bytes[at++] & 0x80u) != 0 ||
        !WbmpNumber(bytes.data(), count, at, width) || !WbmpNumber(bytes.data(), count, at, height))
        return false;
    return BytesLeft(stream) - at < (width + 7) / 8 * height;
}

// What is wrong with a file of these formats that is shorter than its header
// declares; empty when it is whole, or of another format. The stream is left
// where it was.
std::string DeclaredLengthDamage(FREE_IMAGE_FORMAT format, QV::IStreamIn& stream)
{
    bool cut = false;
    switch (format) {
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW: {
        uint64_t header = 0;
        uint64_t pixels = 0;
        cut = NetpbmDeclaredBytes(stream, header, pixels) && BytesLeft(stream) - header < pixels;
        break;
    }
    case FIF_TARGA: cut = TargaCutShort(stream); break;
    case FIF_WBMP: cut = WbmpCutShort(stream); break;
    default: break;
    }
    return cut ? kFileEndsBeforeLastRow : std::string();
}

// The size the file declares, read without its pixels where FreeImage can,
// against the sink's pixel budget: a few bytes of a CUT or an EXR file may
// declare an image whose decoding takes gigabytes and half a minute.
void CheckDeclaredSize(FREE_IMAGE_FORMAT format, FreeImageStreamIo& io, QV::IImageStream& sink)
{
    if (!FreeImage_FIFSupportsNoPixels(format))
        return;
    const int64_t start = io.Position();
    FreeImageBitmap header;
    try {
        header.reset(FreeImage_LoadFromHandle(format, FreeImageStreamIo::Routines(), io.Handle(), FIF_LOAD_NOPIXELS));
    } catch (const char*) {
        // A header FreeImage cannot read: the full read says why.
    }
    io.RethrowCaught();
    io.SeekTo(start, SEEK_SET);
    if (header)
        QV::CheckPixelBudget(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()), sink);
}

// FreeImage's messages about the files it reads, kept for the thread that
// reads: the last one since the object was made is the reason a read failed.
thread_local std::string t_lastMessage;

void KeepMessage(FREE_IMAGE_FORMAT, const char* message) { t_lastMessage = message != nullptr ? message : ""; }

class FreeImageMessages {
public:
    FreeImageMessages()
    {
        static const bool installed = [] {
            FreeImage_SetOutputMessage(KeepMessage);
            return true;
        }();
        (void)installed;
        t_lastMessage.clear();
    }
    void Note(const char* message) { KeepMessage(FIF_UNKNOWN, message); }
    const std::string& Last() const { return t_lastMessage; }
};

std::string FormatName(FREE_IMAGE_FORMAT format)
{
    const char* name = FreeImage_GetFormatFromFIF(format);
    return name != nullptr ? name : "FreeImage";
}

// FreeImage read nothing. An empty stream, and bytes that FreeImage takes for
// another of its formats, are no file of this format (false, for the front
// end to try the format the bytes name); anything else is a damaged file of this format, and the
// exception says what FreeImage said about it.
bool RefuseUnread(FREE_IMAGE_FORMAT format, FreeImageStreamIo& io, int64_t start, const FreeImageMessages& messages)
{
    const std::string said = messages.Last();
    bool empty = true;
    FREE_IMAGE_FORMAT named = FIF_UNKNOWN;
    try {
        uint8_t first = 0;
        empty = io.SeekTo(start, SEEK_SET) != 0 || io.ReadBytes(&first, 1, 1) != 1;
        if (!empty && io.SeekTo(start, SEEK_SET) == 0)
            named = FreeImage_GetFileTypeFromHandle(FreeImageStreamIo::Routines(), io.Handle(), 0);
    } catch (const char*) {
        // The stream's own end-of-file signal, after FreeImage read on at the end.
    }
    io.RethrowCaught();
    // Nothing at all is no file of any format.
    if (empty)
        return false;
    if (named != FIF_UNKNOWN && named != format)
        return false;
    throw QV::invalid_file(FormatName(format) + ": " + (said.empty() ? "FreeImage could not decode the file" : said));
}

} // namespace

namespace {

// Makes the page of a standard bitmap at (left, top) with its palette; false,
// and no page, when the bitmap cannot be one.
bool StartPage(FIBITMAP* bitmap, LONG left, LONG top, QV::IImageStream& sink, QV::PixelFormat& format)
{
    if (bitmap == nullptr || !FreeImage_HasPixels(bitmap) || !PageFormatOf(bitmap, format))
        return false;
    // Transparency: a 32-bit bitmap whose alpha is not all opaque (a TGA's)
    // keeps it; an 8-bit one with a transparency table (a GIF's transparent
    // index) gives its alpha to the palette.
    const unsigned alphas = FreeImage_IsTransparent(bitmap) ? FreeImage_GetTransparencyCount(bitmap) : 0;
    const BYTE* alphaTable = FreeImage_GetTransparencyTable(bitmap);
    if (format == QV::PixelFormat32 && FreeImage_GetColorType(bitmap) == FIC_RGBALPHA)
        format = QV::PixelFormat32Alpha;
    else if (format == QV::PixelFormat8 && alphas > 0 && alphaTable != nullptr)
        format = QV::PixelFormat8Alpha;
    const auto width = static_cast<LONG>(FreeImage_GetWidth(bitmap));
    const auto height = static_cast<LONG>(FreeImage_GetHeight(bitmap));
    sink.CreatePage(RECT{left, top, left + width, top + height}, format, true);
    if (QV::IsPalettedFormat(format)) {
        std::array<uint32_t, 256> palette{};
        const RGBQUAD* colours = FreeImage_GetPalette(bitmap);
        const unsigned entries = std::min<unsigned>(FreeImage_GetColorsUsed(bitmap), palette.size());
        for (unsigned i = 0; colours != nullptr && i < entries; ++i)
            palette[i] = uint32_t{colours[i].rgbBlue} | uint32_t{colours[i].rgbGreen} << 8 |
                         uint32_t{colours[i].rgbRed} << 16;
        if (format == QV::PixelFormat8Alpha) {
            for (unsigned i = 0; i < palette.size(); ++i)
                palette[i] |= uint32_t{i < alphas ? alphaTable[i] : BYTE{255}} << 24;
        }
        sink.SetPalette(palette.data());
    }
    return true;
}

// The bitmap's rows, from the top.
void SendRows(FIBITMAP* bitmap, QV::IImageStream& sink)
{
    // FreeImage keeps its rows bottom-up, each 4-byte aligned as the page's.
    const auto height = static_cast<LONG>(FreeImage_GetHeight(bitmap));
    const unsigned pitch = FreeImage_GetPitch(bitmap);
    const BYTE* bits = FreeImage_GetBits(bitmap);
    for (LONG y = 0; y < height; ++y)
        sink.SetLine(y, bits + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height - 1 - y));
}

COLORREF ColourOf(const RGBQUAD& colour)
{
    return COLORREF{colour.rgbRed} | COLORREF{colour.rgbGreen} << 8 | COLORREF{colour.rgbBlue} << 16;
}

// An integer of a frame's animation metadata; the fallback when it is absent.
long AnimationValue(FIBITMAP* frame, const char* key, long fallback)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_ANIMATION, frame, key, &tag) || tag == nullptr ||
        FreeImage_GetTagValue(tag) == nullptr)
        return fallback;
    const void* value = FreeImage_GetTagValue(tag);
    switch (FreeImage_GetTagType(tag)) {
    case FIDT_BYTE: return *static_cast<const BYTE*>(value);
    case FIDT_SHORT: return *static_cast<const WORD*>(value);
    case FIDT_LONG: return static_cast<long>(*static_cast<const DWORD*>(value));
    default: return fallback;
    }
}

struct MultiBitmapClose {
    void operator()(FIMULTIBITMAP* bitmap) const { FreeImage_CloseMultiBitmap(bitmap, 0); }
};
using FreeImageMultiBitmap = std::unique_ptr<FIMULTIBITMAP, MultiBitmapClose>;

// One frame of a multi-page bitmap, locked while it is read.
class LockedFrame {
public:
    LockedFrame(FIMULTIBITMAP* multi, int index) : m_multi(multi), m_frame(FreeImage_LockPage(multi, index)) {}
    ~LockedFrame()
    {
        if (m_frame != nullptr)
            FreeImage_UnlockPage(m_multi, m_frame, FALSE);
    }
    LockedFrame(const LockedFrame&) = delete;
    LockedFrame& operator=(const LockedFrame&) = delete;
    FIBITMAP* Get() const { return m_frame; }

private:
    FIMULTIBITMAP* m_multi;
    FIBITMAP* m_frame;
};

} // namespace

bool CLoadFreeImage::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    if (m_format < 0)
        return false;
    if (m_decoding == InHelper)
        return QV::ReadThroughFreeImageHelper(m_format, stream, sink, status);
    FreeImageStreamIo io(stream);
    const auto format = static_cast<FREE_IMAGE_FORMAT>(m_format);
    const int64_t start = io.Position();
    if (!HasItsFormatsMark(format, io))
        return false;
    // A thumbnail shows the first frame of an animation only.
    if (m_format == FIF_GIF && !sink.IsThumbnail())
        return ReadFrames(io, sink);
    const int flags = m_name == L"RAW" && sink.IsThumbnail() ? kRawPreviewFlag : 0;
    // A camera's preview is far smaller than the size its raw file declares.
    if (flags == 0)
        CheckDeclaredSize(format, io, sink);
    const std::string damage = DeclaredLengthDamage(format, stream);
    FreeImageMessages messages;
    FreeImageBitmap bitmap;
    try {
        bitmap.reset(FreeImage_LoadFromHandle(format, FreeImageStreamIo::Routines(), io.Handle(), flags));
    } catch (const char* text) {
        // The plug-ins report some broken files by throwing their message.
        messages.Note(text);
    }
    io.RethrowCaught();
    if (!bitmap)
        return RefuseUnread(format, io, start, messages);
    bitmap = ToStandardBitmap(std::move(bitmap));
    QV::PixelFormat pageFormat = QV::PixelFormat32;
    if (!StartPage(bitmap.get(), 0, 0, sink, pageFormat))
        throw QV::invalid_file(FormatName(format) + ": FreeImage gives no pixels of a kind a page holds");
    SendRows(bitmap.get(), sink);
    SendImageFacts(bitmap.get(), pageFormat, sink, damage);
    sink.Finish();
    return true;
}

void CLoadFreeImage::SendImageFacts(FIBITMAP* bitmap, QV::PixelFormat format, QV::IImageStream& sink,
                                    const std::string& damage) const
{
    const auto width = static_cast<LONG>(FreeImage_GetWidth(bitmap));
    const auto height = static_cast<LONG>(FreeImage_GetHeight(bitmap));
    QV::ImageProperties properties;
    if (const BITMAPINFOHEADER* header = FreeImage_GetInfoHeader(bitmap)) {
        properties.XPelsPerMeter = header->biXPelsPerMeter;
        properties.YPelsPerMeter = header->biYPelsPerMeter;
    }
    properties.OriginalImageSize = SIZE{width, height};
    properties.OriginalBpp = format;
    sink.SetProperties(properties);
    const std::wstring statistics = QV::Format(L"%dx%dx%d %s", width, height, QV::GetBitsPerPixel(format), m_description);
    sink.SetStatistics(damage.empty() ? statistics : DamagedStatistics(statistics, damage));
    sink.SetLoaderName(m_name);
}

bool CLoadFreeImage::ReadFrames(FreeImageStreamIo& io, QV::IImageStream& sink) const
{
    const int64_t start = io.Position();
    FreeImageMessages messages;
    FreeImageMultiBitmap multi;
    try {
        multi.reset(FreeImage_OpenMultiBitmapFromHandle(FIF_GIF, FreeImageStreamIo::Routines(), io.Handle(), 0));
    } catch (const char* text) {
        messages.Note(text);
    }
    io.RethrowCaught();
    if (!multi)
        return RefuseUnread(FIF_GIF, io, start, messages);
    const int count = FreeImage_GetPageCount(multi.get());
    if (count > 1)
        sink.AddImageFlags(QV::ImageFlagAnimated);
    int delivered = 0;
    for (int i = 0; i < count; ++i) {
        LockedFrame frame(multi.get(), i);
        io.RethrowCaught();
        QV::PixelFormat format = QV::PixelFormat8;
        const LONG left = AnimationValue(frame.Get(), "FrameLeft", 0);
        const LONG top = AnimationValue(frame.Get(), "FrameTop", 0);
        // A frame FreeImage cannot give ends the animation there.
        if (!StartPage(frame.Get(), left, top, sink, format))
            break;
        const int transparent = FreeImage_GetTransparentIndex(frame.Get());
        const RGBQUAD* palette = FreeImage_GetPalette(frame.Get());
        if (transparent >= 0 && palette != nullptr &&
            static_cast<unsigned>(transparent) < FreeImage_GetColorsUsed(frame.Get()))
            sink.SetTransparentColor(ColourOf(palette[transparent]));
        RGBQUAD background{};
        if (FreeImage_GetBackgroundColor(frame.Get(), &background))
            sink.SetBackgroundColor(ColourOf(background));
        sink.SetFrameDelay(static_cast<int>(AnimationValue(frame.Get(), "FrameTime", 0)));
        sink.SetDisposalMethod(static_cast<int>(AnimationValue(frame.Get(), "DisposalMethod", 0)));
        SendRows(frame.Get(), sink);
        if (delivered++ == 0)
            SendImageFacts(frame.Get(), format, sink);
    }
    if (delivered == 0)
        return RefuseUnread(FIF_GIF, io, start, messages);
    sink.Finish();
    return true;
}

namespace {

// A copy of the page's rows, bottom-up as both keep them.
FreeImageBitmap FromRows(const QV::Page& page)
{
    return FreeImageBitmap(FreeImage_ConvertFromRawBits(page.GetBits(), page.GetWidth(), page.GetHeight(),
                                                        static_cast<int>(page.GetStride()),
                                                        QV::GetStorageBits(page.GetFormat()), 0xFF0000, 0x00FF00,
                                                        0x0000FF, FALSE));
}

// A bitmap of the page at the nearest depth FreeImage has: the paletted
// formats with their palettes (2-bit indices widened to 8), grey as 8-bit with
// a grey ramp, 5-5-5 and 5-6-5 as 24-bit colour, 32-bit as it is (opaque when
// the page has no alpha). Null when the page cannot be had so.
FreeImageBitmap PageToBitmap(const QV::Page& page)
{
    if (!page.IsBodyConsistent() || page.GetWidth() <= 0 || page.GetHeight() <= 0)
        return nullptr;
    const QV::PixelFormat format = page.GetFormat();
    FreeImageBitmap bitmap;
    switch (format) {
    case QV::PixelFormat2: {
        bitmap.reset(FreeImage_Allocate(page.GetWidth(), page.GetHeight(), 8));
        if (!bitmap)
            return nullptr;
        for (int y = 0; y < page.GetHeight(); ++y) {
            const uint8_t* source = page.GetRow(y);
            BYTE* target = FreeImage_GetScanLine(bitmap.get(), page.GetHeight() - 1 - y);
            for (int x = 0; x < page.GetWidth(); ++x)
                target[x] = static_cast<BYTE>((source[x / 4] >> (6 - 2 * (x % 4))) & 3);
        }
        break;
    }
    case QV::PixelFormat555:
    case QV::PixelFormat565: {
        // As 24-bit colour, in the colours the program shows for the page.
        const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
        bitmap.reset(FreeImage_Allocate(page.GetWidth(), page.GetHeight(), 24));
        if (!lock || !bitmap)
            return nullptr;
        QV::CountedByteBuffer shown(4 * static_cast<std::size_t>(page.GetWidth()));
        auto* colours = reinterpret_cast<uint32_t*>(shown.data());
        for (int y = 0; y < page.GetHeight(); ++y) {
            lock->RenderLine(colours, y, 0, page.GetWidth());
            BYTE* target = FreeImage_GetScanLine(bitmap.get(), page.GetHeight() - 1 - y);
            for (int x = 0; x < page.GetWidth(); ++x, target += 3) {
                target[FI_RGBA_BLUE] = static_cast<BYTE>(colours[x]);
                target[FI_RGBA_GREEN] = static_cast<BYTE>(colours[x] >> 8);
                target[FI_RGBA_RED] = static_cast<BYTE>(colours[x] >> 16);
            }
        }
        break;
    }
    default:
        bitmap = FromRows(page);
        break;
    }
    if (!bitmap)
        return nullptr;

    if (RGBQUAD* palette = FreeImage_GetPalette(bitmap.get())) {
        const unsigned entries = FreeImage_GetColorsUsed(bitmap.get());
        const int pageEntries = page.GetPaletteSize();
        for (unsigned i = 0; i < entries; ++i) {
            uint32_t value = 0;
            if (format == QV::PixelFormat8GrayScale)
                value = i * 0x010101u;
            else if (static_cast<int>(i) < pageEntries)
                value = page.GetPalette()[i];
            std::memcpy(&palette[i], &value, sizeof value);
        }
    }
    if (format == QV::PixelFormat32) {
        // The top byte of such pages holds nothing: written as alpha it would
        // make the picture transparent.
        for (unsigned y = 0; y < FreeImage_GetHeight(bitmap.get()); ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
            for (unsigned x = 0; x < FreeImage_GetWidth(bitmap.get()); ++x)
                row[4 * x + FI_RGBA_ALPHA] = 0xFF;
        }
    }
    return bitmap;
}

// The bitmap as the format can take it: at its own depth; a bitmap of
// colours from a palette at 24 bits where the format takes that, since
// several of FreeImage's writers (PNM, JPEG 2000, JNG) write 8-bit bitmaps as
// grey levels; deeper ones at 24 bits; paletted ones widened to 8 bits, colour
// quantised to 8 (Wu); or any dithered to 1 bit (Floyd-Steinberg). Null when
// the format takes none.
FreeImageBitmap ForExport(FREE_IMAGE_FORMAT format, FreeImageBitmap bitmap)
{
    // FreeImage's portable-anymap writer picks the kind by the bitmap's depth
    // whatever the format: the bitmap is made what the chosen format holds.
    switch (format) {
    case FIF_PBM:
    case FIF_PBMRAW:
        return FreeImage_GetBPP(bitmap.get()) == 1 ? std::move(bitmap)
                                                   : FreeImageBitmap(FreeImage_Dither(bitmap.get(), FID_FS));
    case FIF_PGM:
    case FIF_PGMRAW:
        return FreeImageBitmap(FreeImage_ConvertToGreyscale(bitmap.get()));
    case FIF_PPM:
    case FIF_PPMRAW:
        return FreeImageBitmap(FreeImage_ConvertTo24Bits(bitmap.get()));
    default:
        break;
    }
    const unsigned depth = FreeImage_GetBPP(bitmap.get());
    const bool colourPalette = depth <= 8 && FreeImage_GetColorType(bitmap.get()) == FIC_PALETTE;
    if (colourPalette && FreeImage_FIFSupportsExportBPP(format, 24))
        return FreeImageBitmap(FreeImage_ConvertTo24Bits(bitmap.get()));
    if (FreeImage_FIFSupportsExportBPP(format, static_cast<int>(depth)))
        return bitmap;
    if (depth > 24 && FreeImage_FIFSupportsExportBPP(format, 24))
        return FreeImageBitmap(FreeImage_ConvertTo24Bits(bitmap.get()));
    if (FreeImage_FIFSupportsExportBPP(format, 8)) {
        if (depth < 8)
            return FreeImageBitmap(FreeImage_ConvertTo8Bits(bitmap.get()));
        return FreeImageBitmap(FreeImage_ColorQuantize(bitmap.get(), FIQ_WUQUANT));
    }
    if (FreeImage_FIFSupportsExportBPP(format, 1))
        return FreeImageBitmap(FreeImage_Dither(bitmap.get(), FID_FS));
    return nullptr;
}

// The portable-anymap writer writes raw data unless told otherwise: the
// ASCII formats ask for ASCII.
int SaveFlags(FREE_IMAGE_FORMAT format)
{
    return format == FIF_PBM || format == FIF_PGM || format == FIF_PPM ? PNM_SAVE_ASCII : 0;
}

} // namespace

bool CLoadFreeImage::Write(const std::wstring&, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status)
{
    status.SetStatusText(QV::FormatResourceString(QV::kEncodingTextId, m_description));
    if (image.Pages.empty() || m_format < 0)
        return false;
    FreeImageBitmap bitmap = PageToBitmap(image.GetFirstPage());
    if (!bitmap)
        return false;
    const auto format = static_cast<FREE_IMAGE_FORMAT>(m_format);
    bitmap = ForExport(format, std::move(bitmap));
    if (!bitmap)
        return false;
    FreeImageStreamIo io(stream);
    if (format == FIF_GIF || format == FIF_TARGA)
        io.FinishFailedWrites();
    bool saved = false;
    try {
        saved = FreeImage_SaveToHandle(format, bitmap.get(), FreeImageStreamIo::Routines(), io.Handle(),
                                       SaveFlags(format)) != FALSE;
    } catch (const char*) {
        // A failed write, which the writer did not catch itself.
        saved = false;
    }
    io.RethrowCaught();
    // Several writers report success whatever their writes did.
    if (io.WriteFailed() || !saved) {
        status.SetItemError(QV::FormatResourceString(kEncodeFailedText));
        return false;
    }
    return true;
}

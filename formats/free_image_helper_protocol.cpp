/*
 * Turns one decoding job into bytes on a channel and back into calls on a sink. WriteHelperRequest
 * and ReadHelperRequest are the two ends of the question; the acceptance pair follows, then
 * HelperAnswerSink writes each loader call as a message that ReplayHelperAnswer reads and repeats
 * on the program's sink. File bytes and pixel rows don't pass through the channel: they lie in the
 * shared area or a mapped file, and messages say only where they are or that they are ready. The
 * two sides must therefore agree on word order, on CalcStride and on when rows may be overwritten.
 */
#include "formats/free_image_helper_protocol.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/file.h"
#include "base/stream.h"
#include "imaging/pixel_budget.h"
#include "imaging/pixel_format.h"
#include "platform/file_handle.h"
#include "platform/text.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

constexpr uint32_t kRequestMark = 0x49465651;  // "QVFI"
// ReadHelperRequest refuses a request with another number, so a change to the layout of requests
// or messages needs a new one here.
constexpr uint32_t kProtocolVersion = 2;

// Answer messages: a 32-bit kind and a 32-bit payload length, little-endian.
enum MessageKind : uint32_t {
    // The later kinds count up from this one, so a kind inserted in the middle renumbers those
    // after it.
    MessageCreatePage = 1,
    MessageSetLine,
    MessageSetPalette,
    MessageFinish,
    MessageAddPageFlags,
    MessageAddImageFlags,
    MessageSetFrameDelay,
    MessageSetDisposalMethod,
    MessageSetBackgroundColor,
    MessageSetTransparentColor,
    MessageSetStatistics,
    MessageSetLoaderName,
    MessageSetProperties,
    MessageSetMetaDataFromStream,
    MessageSetMetaData,
    MessageSetDescription,
    MessageContinueAfterMetaData,  // a question: the program answers one byte
    MessageResult,
    MessageError,
    MessageMayReuseArea,  // a question before a later page's rows overwrite the last page's
    MessageAccepted,      // the first answer: the helper took the request
    MessageTooLarge,      // the loader refused a size over the sink's pixel budget: its text
};

// Where a page's rows start in the area: after the file, aligned.
uint64_t RowsOffset(uint64_t fileSize) { return (fileSize + 63) / 64 * 64; }

// 1024 bytes: 256 colours of one 32-bit word each.
constexpr std::size_t kPaletteBytes = 256 * 4;
// Row bytes written to the area before the rows are announced.
constexpr std::size_t kRowsPerFlushBytes = 512 * 1024;
// 72 bytes: the 18 words that HelperAnswerSink::SetProperties writes, checked as a whole before
// they are read back.
constexpr std::size_t kPropertiesBytes = 18 * 4;

// Request flags.
constexpr uint32_t kRequestThumbnail = 1;
constexpr uint32_t kRequestOriginalStream = 2;
// With this flag set, the descriptor follows the header, and the reader takes the size from its
// own mapping instead of the header's size words.
constexpr uint32_t kRequestFileByDescriptor = 4;

// A read-only descriptor of the stream's file when the stream delivers that
// file's bytes as they are; -1 for other streams.
class HandedFile {
public:
    // Streams of another class than CFile, and those whose file is not reopened, leave a negative
    // descriptor, which makes WriteHelperRequest copy the bytes instead.
    explicit HandedFile(IStreamIn& stream)
    {
        if (const auto* file = dynamic_cast<const CFile*>(&stream))
            m_fd = Platform::ReopenForReading(file->GetPlainFile());
    }
    // The descriptor is owned here, so the object has to live until SendDescriptor has sent its
    // duplicate.
    ~HandedFile()
    {
        if (m_fd >= 0)
            Platform::CloseHandle(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    HandedFile(const HandedFile&) = delete;
    HandedFile& operator=(const HandedFile&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutBytes(std::vector<uint8_t>& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

uint32_t Get32(const uint8_t* bytes) { return LoadLE32(bytes); }

// A braced list is evaluated from left to right, so the words go out in the order they are written
// at the call.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> out;
    for (const uint32_t value : values)
        Put32(out, value);
    return out;
}

// The payload of one message, read and checked for its length. Its buffer is
// not cleared first: a length that the answer then does not bring costs no
// more than the allocation.
class Payload {
public:
    // Takes the whole payload off the channel at once, so the next read starts at a message header
    // however much of this payload is used. An empty payload has no buffer and reads nothing.
    Payload(HelperInput& input, uint32_t length)
        : m_bytes(length > 0 ? std::make_unique_for_overwrite<uint8_t[]>(length) : nullptr), m_size(length)
    {
        if (length > 0)
            input.ReadExact(m_bytes.get(), length);
    }
    uint32_t Word()
    {
        Need(4);
        const uint32_t value = Get32(m_bytes.get() + m_at);
        m_at += 4;
        return value;
    }
    int32_t Int() { return static_cast<int32_t>(Word()); }
    // The pointer leads into this object's buffer and is valid only as long as the Payload lives.
    const uint8_t* Bytes(std::size_t size)
    {
        Need(size);
        const uint8_t* at = m_bytes.get() + m_at;
        m_at += size;
        return at;
    }
    // Cannot wrap below zero, because Need checks the remainder before m_at moves.
    std::size_t Left() const { return m_size - m_at; }
    // Called once a message of fixed layout has been read, so that surplus bytes are refused
    // rather than ignored.
    void End() const
    {
        if (Left() != 0)
            throw helper_failure("the helper's message is longer than its kind");
    }

private:
    void Need(std::size_t size) const
    {
        if (Left() < size)
            throw helper_failure("the helper's message is shorter than its kind");
    }
    std::unique_ptr<uint8_t[]> m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Takes all that is left as UTF-8, so the text needs no length of its own and no call of End
// afterwards.
std::wstring TextOf(Payload& payload)
{
    const std::size_t size = payload.Left();
    const uint8_t* bytes = payload.Bytes(size);
    return Platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

MetaData MetaDataOf(Payload& payload, std::size_t size)
{
    // The kind stands before the data and is read in its own statement, since the order in which
    // constructor arguments are evaluated is not fixed. `size` counts the data alone, without
    // these four bytes.
    const int kind = payload.Int();
    return MetaData(size, kind, payload.Bytes(size));
}

} // namespace

// Puts the file's bytes in place first and announces them with the header afterwards, so the
// helper finds them complete when the header arrives. A file handed by descriptor is sent after
// the header instead.
void WriteHelperRequest(HelperOutput& output, HelperArea& area, int32_t format, IImageStream& sink, IStreamIn& file)
{
    ULONGLONG size = 0;
    file.GetSize(size);
    // Exactly 2 GiB still passes; one byte more is refused before the area grows or anything is
    // sent.
    if (size > kLargestHelperFile)
        throw invalid_file("the file is larger than its decoder takes");
    const SIZE box = sink.GetThumbnailSize();
    uint32_t flags = (sink.IsThumbnail() ? kRequestThumbnail : 0) |
                     (sink.WantOriginalStream() ? kRequestOriginalStream : 0);
    std::optional<HandedFile> handed;
    // Declared outside the branch because the descriptor must stay open until it is sent at the
    // end of the function.
    if (output.CarriesDescriptors())
        handed.emplace(file);
    if (handed && handed->Fd() >= 0) {
        // No copy: the helper maps the file.
        flags |= kRequestFileByDescriptor;
    } else if (size > 0) {
        uint8_t* target = area.Reach(0, size, true);
        file.Seek(FILE_BEGIN, 0);
        uint64_t done = 0;
        while (done < size) {
            // A read's count is a DWORD, so large files go in pieces of at most 1 GiB: a file of 2
            // GiB takes two full reads.
            const auto want = static_cast<DWORD>(std::min<uint64_t>(uint64_t{1} << 30, size - done));
            // The count, not the result: some streams answer false for a
            // read that reached their end and still deliver what was there.
            DWORD read = 0;
            file.Read(target + done, want, &read);
            // A stream that reports more than it was asked for must not move `done` past the size
            // of the file.
            read = std::min(read, want);
            if (read < want) {
                // A stream that delivers less than its size: the rest as
                // zeros, so that the helper gets what it was told.
                std::memset(target + done + read, 0, static_cast<std::size_t>(size - done - read));
                break;
            }
            done += read;
        }
        // Leaves the stream at its start again after the copy.
        file.Seek(FILE_BEGIN, 0);
    }
    // Eight words make the 32 bytes that ReadHelperRequest expects. The size is split into its low
    // and high halves, the low one first.
    const std::vector<uint8_t> header = Words({kRequestMark, kProtocolVersion, static_cast<uint32_t>(format), flags,
                                               static_cast<uint32_t>(box.cx), static_cast<uint32_t>(box.cy),
                                               static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32)});
    output.WriteAll(header.data(), header.size());
    // The header has to be out before the descriptor: the reader learns from the flags in it that
    // a descriptor comes next.
    output.Flush();
    if ((flags & kRequestFileByDescriptor) != 0)
        output.SendDescriptor(handed->Fd());
}

bool ReadHelperRequest(HelperInput& input, HelperArea& area, HelperRequest& request)
{
    uint8_t header[32];
    try {
        // The first word is read alone to tell the end of the requests from a broken one: a
        // failure here returns false, while one in the remaining 28 bytes passes on as
        // helper_failure.
        input.ReadExact(header, 4);
    } catch (const helper_failure&) {
        return false;
    }
    input.ReadExact(header + 4, sizeof header - 4);
    if (Get32(header) != kRequestMark || Get32(header + 4) != kProtocolVersion)
        throw helper_failure("not a request of this program");
    request.format = static_cast<int32_t>(Get32(header + 8));
    const uint32_t flags = Get32(header + 12);
    request.thumbnail = (flags & kRequestThumbnail) != 0;
    request.wantOriginalStream = (flags & kRequestOriginalStream) != 0;
    request.thumbnailSize = SIZE{static_cast<LONG>(Get32(header + 16)), static_cast<LONG>(Get32(header + 20))};
    request.fileSize = uint64_t{Get32(header + 24)} | uint64_t{Get32(header + 28)} << 32;
    if ((flags & kRequestFileByDescriptor) != 0) {
        const int fd = input.ReceiveDescriptor();
        if (fd < 0)
            throw helper_failure("the request's file did not come");
        // The file as it is now, whatever size the program saw.
        try {
            // A failed mapping is kept as text rather than thrown, so that it can be answered as
            // this file's error and the helper can go on to the next request.
            request.mapped = Platform::FileMapping(fd, kLargestHelperFile);
        } catch (const std::runtime_error& error) {
            request.fileError = error.what();
        }
        // The received descriptor belongs to this function; a mapping stays valid after its
        // descriptor is closed.
        Platform::CloseHandle(fd);
        request.file = request.mapped.Data();
        request.fileSize = request.mapped.Size();
        return true;
    }
    // Checked before the area is asked for anything, because the size comes from the channel.
    if (request.fileSize > kLargestHelperFile)
        throw helper_failure("the request's file is too large");
    // The writer has already grown the area, so this side only reaches into it. An empty file has
    // no bytes to point at and gives null.
    request.file = request.fileSize > 0 ? area.Reach(0, request.fileSize, false) : nullptr;
    return true;
}

// Flushed at once, since the program waits for these eight bytes before it reads the rest of the
// answer.
void SendHelperAcceptance(HelperOutput& output)
{
    const std::vector<uint8_t> header = Words({MessageAccepted, 0});
    output.WriteAll(header.data(), header.size());
    output.Flush();
}

// Must run before ReplayHelperAnswer, which treats MessageAccepted as an unknown kind and throws.
void ReadHelperAcceptance(HelperInput& input)
{
    uint8_t header[8];
    input.ReadExact(header, sizeof header);
    if (Get32(header) != MessageAccepted || Get32(header + 4) != 0)
        throw helper_failure("the helper did not take the request");
}

// The target is held within 0 and the size, which keeps the subtraction in Read from wrapping. In
// a file of 100 bytes, FILE_END with -30 gives 70, and FILE_END with 5 gives 100. An origin that
// is neither FILE_CURRENT nor FILE_END counts from the start.
ULONGLONG HelperFileStream::Seek(int origin, LONGLONG distance)
{
    const auto base = static_cast<LONGLONG>(origin == FILE_CURRENT ? m_position : origin == FILE_END ? m_size : 0);
    const LONGLONG target = base + distance;
    m_position = static_cast<uint64_t>(std::clamp<LONGLONG>(target, 0, static_cast<LONGLONG>(m_size)));
    return m_position;
}

// A short read is still a success: at position 90 of 100, a request for 64 bytes delivers 10 and
// returns true; the next one delivers 0 and returns false.
bool HelperFileStream::Read(void* buffer, DWORD count, DWORD* read)
{
    const auto give = static_cast<DWORD>(std::min<uint64_t>(count, m_size - m_position));
    if (give > 0)
        std::memcpy(buffer, m_data + m_position, give);
    m_position += give;
    if (read != nullptr)
        *read = give;
    return give > 0;
}

// The request, both channels and the area are held by reference and must outlive the sink.
HelperAnswerSink::HelperAnswerSink(const HelperRequest& request, HelperInput& input, HelperOutput& output,
                                   HelperArea& area)
    : m_request(request), m_input(input), m_output(output), m_area(area)
{
}

// The flush is essential: with the question still in the buffer, this side would wait for an
// answer to something the program never received.
bool HelperAnswerSink::Ask(uint32_t kind)
{
    Send(kind, {});
    m_output.Flush();
    uint8_t answer = 0;
    m_input.ReadExact(&answer, 1);
    return answer != 0;
}

// Leaves the message in the output's buffer, if it has one; questions, closing messages and enough
// row bytes cause the flush.
void HelperAnswerSink::Send(uint32_t kind, const std::vector<uint8_t>& payload)
{
    const std::vector<uint8_t> header = Words({kind, static_cast<uint32_t>(payload.size())});
    m_output.WriteAll(header.data(), header.size());
    if (!payload.empty())
        m_output.WriteAll(payload.data(), payload.size());
}

void HelperAnswerSink::CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder)
{
    // The rows of the page before go where this page's rows will: the program
    // must have taken them first.
    if (m_pages++ > 0)
        Ask(MessageMayReuseArea);
    // A rectangle with its edges reversed counts as width or height 0. Such a page has no rows in
    // the area, and SetLine then ignores its calls.
    m_stride = static_cast<std::size_t>(CalcStride(format, std::max(0, rect.right - rect.left)));
    m_height = std::max(0, rect.bottom - rect.top);
    // Rows begin at the next multiple of 64 after the file: for 100 bytes, (100 + 63) / 64 * 64 =
    // 128. A mapped file counts with its size too, although it does not lie in the area.
    const uint64_t offset = RowsOffset(m_request.fileSize);
    const uint64_t bytes = uint64_t{m_stride} * static_cast<uint64_t>(m_height);
    m_rows = bytes > 0 ? m_area.Reach(offset, bytes, true) : nullptr;
    // Sent after Reach has grown the area, because the program reaches for the same bytes without
    // growing it.
    Send(MessageCreatePage, Words({static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top),
                                   static_cast<uint32_t>(rect.right), static_cast<uint32_t>(rect.bottom),
                                   static_cast<uint32_t>(format), rowsInOrder ? 1u : 0u,
                                   static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32)}));
}

void HelperAnswerSink::SetLine(int y, const uint8_t* row)
{
    // Rows outside the page are dropped here; sent on, they would make ReplayHelperAnswer give up
    // the whole answer.
    if (m_rows == nullptr || y < 0 || y >= m_height)
        return;
    // The pixels must be in the area before their message goes out, as the message carries only
    // the row's number. `row` has to hold m_stride bytes.
    std::memcpy(m_rows + m_stride * static_cast<std::size_t>(y), row, m_stride);
    Send(MessageSetLine, Words({static_cast<uint32_t>(y)}));
    // The program takes rows while the next ones are written.
    m_unsent += m_stride;
    // With a stride of 4096 bytes, for example, the rows are announced after every 128 of them.
    if (m_unsent >= kRowsPerFlushBytes) {
        m_output.Flush();
        m_unsent = 0;
    }
}

// Reads 256 entries, however many colours the image uses.
void HelperAnswerSink::SetPalette(const uint32_t* palette)
{
    std::vector<uint8_t> payload;
    for (int i = 0; i < 256; ++i)
        Put32(payload, palette[i]);
    Send(MessageSetPalette, payload);
}

void HelperAnswerSink::Finish() { Send(MessageFinish, {}); }

bool HelperAnswerSink::ContinueAfterMetaData() { return Ask(MessageContinueAfterMetaData); }

void HelperAnswerSink::AddPageFlags(uint32_t flags) { Send(MessageAddPageFlags, Words({flags})); }
void HelperAnswerSink::AddImageFlags(uint32_t flags) { Send(MessageAddImageFlags, Words({flags})); }
// A negative value survives the unsigned word, since the reader turns it back with Payload::Int.
void HelperAnswerSink::SetFrameDelay(int delay) { Send(MessageSetFrameDelay, Words({static_cast<uint32_t>(delay)})); }
void HelperAnswerSink::SetDisposalMethod(int method)
{
    Send(MessageSetDisposalMethod, Words({static_cast<uint32_t>(method)}));
}
void HelperAnswerSink::SetBackgroundColor(COLORREF color) { Send(MessageSetBackgroundColor, Words({color})); }
void HelperAnswerSink::SetTransparentColor(COLORREF color) { Send(MessageSetTransparentColor, Words({color})); }

void HelperAnswerSink::SetStatistics(const std::wstring& text)
{
    const std::string utf8 = Platform::WideToUtf8(text);
    Send(MessageSetStatistics, std::vector<uint8_t>(utf8.begin(), utf8.end()));
}

void HelperAnswerSink::SetLoaderName(const std::wstring& text)
{
    const std::string utf8 = Platform::WideToUtf8(text);
    Send(MessageSetLoaderName, std::vector<uint8_t>(utf8.begin(), utf8.end()));
}

// The order of these 18 words is the format: ReplayHelperAnswer reads them back by position, so a
// change here has to be made there as well.
void HelperAnswerSink::SetProperties(const ImageProperties& p)
{
    Send(MessageSetProperties,
         Words({static_cast<uint32_t>(p.XPelsPerMeter), static_cast<uint32_t>(p.YPelsPerMeter),
                static_cast<uint32_t>(p.OriginalImageSize.cx), static_cast<uint32_t>(p.OriginalImageSize.cy),
                static_cast<uint32_t>(p.OriginalBpp), static_cast<uint32_t>(p.Reserved), p.Aperture.Numerator,
                p.Aperture.Denominator, p.IsoSpeed, p.WhiteBalance, p.ExposureTime.Numerator,
                p.ExposureTime.Denominator, p.FocalLength.Numerator, p.FocalLength.Denominator,
                static_cast<uint32_t>(p.FocalLength35mm), static_cast<uint32_t>(p.Orientation),
                p.DateTaken.dwLowDateTime, p.DateTaken.dwHighDateTime}));
}

// The stream is not sent, only the kind: the program has the same file and passes its own stream
// to its sink.
void HelperAnswerSink::SetMetaDataFromStream(IStreamIn&, int kind)
{
    Send(MessageSetMetaDataFromStream, Words({static_cast<uint32_t>(kind)}));
}

void HelperAnswerSink::SetMetaData(const MetaData& entry)
{
    std::vector<uint8_t> payload = Words({static_cast<uint32_t>(entry.Kind)});
    PutBytes(payload, entry.Data.Data(), entry.Data.Size());
    Send(MessageSetMetaData, payload);
}

// Only the first block's size is written; the second runs to the end of the payload. Blocks of 10
// and 20 bytes make 4 + 4 + 10 + 4 + 20 = 42 bytes.
void HelperAnswerSink::SetDescription(const MetaData& iptc, const MetaData& xmp)
{
    std::vector<uint8_t> payload = Words({static_cast<uint32_t>(iptc.Data.Size()), static_cast<uint32_t>(iptc.Kind)});
    PutBytes(payload, iptc.Data.Data(), iptc.Data.Size());
    Put32(payload, static_cast<uint32_t>(xmp.Kind));
    PutBytes(payload, xmp.Data.Data(), xmp.Data.Size());
    Send(MessageSetDescription, payload);
}

// Ends the answer, so the flush also brings out whatever messages were still waiting in the
// buffer.
void HelperAnswerSink::SendResult(bool result)
{
    Send(MessageResult, {static_cast<uint8_t>(result ? 1 : 0)});
    m_output.Flush();
}

// Has a kind apart from SendError so that the program can throw image_too_large instead of
// helper_failure.
void HelperAnswerSink::SendTooLarge(const std::string& text)
{
    Send(MessageTooLarge, std::vector<uint8_t>(text.begin(), text.end()));
    m_output.Flush();
}

void HelperAnswerSink::SendError(const std::string& text)
{
    Send(MessageError, std::vector<uint8_t>(text.begin(), text.end()));
    m_output.Flush();
}

// Runs until a result arrives or something throws. Sink calls are made as the messages come in, so
// the sink may already hold pages when a later message fails.
bool ReplayHelperAnswer(HelperInput& input, HelperOutput& output, HelperArea& area, IImageStream& sink,
                        IStreamIn& original)
{
    // The page being delivered: its rows in the area.
    const uint8_t* rows = nullptr;
    std::size_t stride = 0;
    int height = 0;
    const auto answer = [&output](bool yes) {
        const uint8_t byte = yes ? 1 : 0;
        output.WriteAll(&byte, 1);
        output.Flush();
    };
    for (;;) {
        // Eight bytes for the header and four for a row's number: the most frequent message is
        // read without allocating a payload.
        uint8_t header[12];
        input.ReadExact(header, 8);
        const uint32_t kind = Get32(header);
        const uint32_t length = Get32(header + 4);
        if (kind == MessageSetLine) {
            // `rows` is null before the first page, for a page without pixels and after
            // MessageMayReuseArea, so a row sent at any of those times is refused.
            if (rows == nullptr || length != 4)
                throw helper_failure("the helper sent a row that does not fit its page");
            input.ReadExact(header + 8, 4);
            const auto y = static_cast<int32_t>(Get32(header + 8));
            if (y < 0 || y >= height)
                throw helper_failure("the helper sent a row outside its page");
            sink.SetLine(y, rows + stride * static_cast<std::size_t>(y));
            continue;
        }
        // The length is checked before Payload allocates that much.
        if (length > kLargestHelperBlock)
            throw helper_failure("the helper sent a message larger than any it sends");
        Payload payload(input, length);
        switch (kind) {
        case MessageCreatePage: {
            // The braces fix the reading order as left, top, right, bottom, matching
            // HelperAnswerSink::CreatePage.
            const RECT rect{payload.Int(), payload.Int(), payload.Int(), payload.Int()};
            const auto format = static_cast<PixelFormat>(payload.Int());
            const bool inOrder = payload.Word() != 0;
            const uint64_t offset = uint64_t{payload.Word()} | uint64_t{payload.Word()} << 32;
            payload.End();
            // Worked out in 64 bits because the edges can be any 32-bit values: from -1 to
            // 2147483647 is 2147483648, which an int could not hold and the check below refuses.
            const int64_t width = int64_t{rect.right} - rect.left;
            const int64_t pageRows = int64_t{rect.bottom} - rect.top;
            if (!IsKnownPixelFormat(format) || width < 0 || pageRows < 0 || width > INT32_MAX ||
                pageRows > INT32_MAX)
                throw helper_failure("the helper sent a page that cannot be");
            // The sink checks the page against its pixel budget before anything is made.
            sink.CreatePage(rect, format, inOrder);
            // Computed here from the format and width instead of being sent; it equals the
            // helper's stride because both use CalcStride.
            stride = static_cast<std::size_t>(CalcStride(format, static_cast<int>(width)));
            height = static_cast<int>(pageRows);
            rows = nullptr;
            // Reach checks that the offset and length from the message lie within the area, so the
            // row pointers formed later stay inside it.
            if (uint64_t{stride} * static_cast<uint64_t>(height) > 0)
                rows = area.Reach(offset, uint64_t{stride} * static_cast<uint64_t>(height), false);
            break;
        }
        case MessageSetPalette: {
            if (payload.Left() != kPaletteBytes)
                throw helper_failure("the helper sent a palette of the wrong size");
            std::array<uint32_t, 256> palette{};
            for (uint32_t& entry : palette)
                entry = payload.Word();
            sink.SetPalette(palette.data());
            break;
        }
        case MessageFinish:
            payload.End();
            sink.Finish();
            break;
        case MessageAddPageFlags: sink.AddPageFlags(payload.Word()); payload.End(); break;
        case MessageAddImageFlags: sink.AddImageFlags(payload.Word()); payload.End(); break;
        case MessageSetFrameDelay: sink.SetFrameDelay(payload.Int()); payload.End(); break;
        case MessageSetDisposalMethod: sink.SetDisposalMethod(payload.Int()); payload.End(); break;
        case MessageSetBackgroundColor: sink.SetBackgroundColor(payload.Word()); payload.End(); break;
        case MessageSetTransparentColor: sink.SetTransparentColor(payload.Word()); payload.End(); break;
        case MessageSetStatistics: sink.SetStatistics(TextOf(payload)); break;
        case MessageSetLoaderName: sink.SetLoaderName(TextOf(payload)); break;
        case MessageSetProperties: {
            // With the length settled here, none of the reads below can run short.
            if (payload.Left() != kPropertiesBytes)
                throw helper_failure("the helper sent properties of the wrong size");
            ImageProperties p;
            p.XPelsPerMeter = payload.Int();
            p.YPelsPerMeter = payload.Int();
            p.OriginalImageSize.cx = payload.Int();
            p.OriginalImageSize.cy = payload.Int();
            p.OriginalBpp = payload.Int();
            p.Reserved = payload.Int();
            p.Aperture = URational{payload.Word(), payload.Word()};
            p.IsoSpeed = payload.Word();
            p.WhiteBalance = payload.Word();
            p.ExposureTime = URational{payload.Word(), payload.Word()};
            p.FocalLength = URational{payload.Word(), payload.Word()};
            p.FocalLength35mm = payload.Int();
            p.Orientation = payload.Int();
            p.DateTaken.dwLowDateTime = payload.Word();
            p.DateTaken.dwHighDateTime = payload.Word();
            sink.SetProperties(p);
            break;
        }
        case MessageSetMetaDataFromStream: {
            const int metaKind = payload.Int();
            payload.End();
            // The stream may stand anywhere after earlier use, and the metadata is taken from the
            // whole file.
            original.Seek(FILE_BEGIN, 0);
            sink.SetMetaDataFromStream(original, metaKind);
            break;
        }
        case MessageSetMetaData: {
            // Guards the unsigned subtraction: a payload of 3 bytes gives size 0 rather than a
            // huge number, and MetaDataOf then throws on the missing kind.
            const std::size_t size = payload.Left() >= 4 ? payload.Left() - 4 : 0;
            sink.SetMetaData(MetaDataOf(payload, size));
            break;
        }
        case MessageSetDescription: {
            const uint32_t iptcSize = payload.Word();
            if (iptcSize > payload.Left())
                throw helper_failure("the helper's message is shorter than its kind");
            const MetaData iptc = MetaDataOf(payload, iptcSize);
            // What remains after the second kind is the second block; in the 42-byte example 24
            // bytes are left here, which gives 20.
            const std::size_t xmpSize = payload.Left() >= 4 ? payload.Left() - 4 : 0;
            const MetaData xmp = MetaDataOf(payload, xmpSize);
            sink.SetDescription(iptc, xmp);
            break;
        }
        case MessageContinueAfterMetaData:
            payload.End();
            // A "no" does not end the loop: the helper still has to send its result.
            answer(sink.ContinueAfterMetaData());
            break;
        case MessageMayReuseArea:
            // Every row before this question has been handed to the sink.
            payload.End();
            // The helper may overwrite the old rows as soon as it has the answer, so the pointer
            // is dropped first and no row is taken until the next page is made.
            rows = nullptr;
            answer(true);
            break;
        case MessageResult: {
            // A result of 0 is returned as false, without an exception: the loader finished and
            // reported failure itself.
            const uint8_t result = *payload.Bytes(1);
            payload.End();
            return result != 0;
        }
        case MessageError:
            // Marked as reported, which tells the caller that the helper is still in working
            // order, unlike the other failures thrown here.
            throw helper_failure(Platform::WideToUtf8(TextOf(payload)), true);
        case MessageTooLarge:
            throw image_too_large(Platform::WideToUtf8(TextOf(payload)));
        default:
            throw helper_failure("the helper sent a message of an unknown kind");
        }
    }
}

} // namespace QV

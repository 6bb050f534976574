#include "imaging/image_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/compress_file.h"
#include "base/exceptions.h"
#include "base/referenced.h"
#include "base/stream_blob.h"
#include "imaging/image.h"
#include "imaging/meta_data.h"
#include "imaging/page.h"
#include "platform/text.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

// Images use one level of nodes. A stored tree is outside data, and its nodes
// are freed and written by recursion: a bound on the nesting keeps a crafted
// archive from exhausting the stack.
constexpr int kMaxNodeDepth = 64;

// Payloads are read in pieces of at most this many bytes, so that a length
// field that promises more than the stream holds never allocates more than the
// stream actually delivered (plus one piece).
constexpr uint32_t kStringPiece = 65536;
constexpr std::size_t kFirstBlobPiece = std::size_t{1} << 20;

[[noreturn]] void Fail(const char* detail) { throw invalid_file(std::string("image archive: ") + detail); }

uint32_t ReadU32(InflateState& state, const char* what)
{
    uint8_t bytes[4];
    InflateReadExact(state, sizeof(bytes), bytes, what);
    return LoadLE32(bytes);
}

void WriteU32(DeflateState& state, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    DeflateWrite(state, bytes, sizeof(bytes));
}

uint32_t Tag(uint32_t type, int32_t key) { return type | (static_cast<uint32_t>(key) & ArchiveTagKeyMask); }

std::string ReadStringPayload(InflateState& state, uint32_t length)
{
    std::string text;
    for (uint32_t remaining = length; remaining > 0;) {
        const uint32_t piece = std::min(remaining, kStringPiece);
        const std::size_t at = text.size();
        text.resize(at + piece);
        InflateReadExact(state, piece, text.data() + at, "a string ends early");
        remaining -= piece;
    }
    // The value ends at its first zero byte, as a C string would.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

// Larger ones are gathered in a temporary buffer that grows as they arrive,
// doubling from 1 MiB (realloc extends large blocks without copying them), and
// are copied into a blob of exactly `length` bytes once all of them came.
Blob ReadBlobPayload(InflateState& state, uint32_t length)
{
    // A length within the first piece costs no more than the piece would:
    // the bytes go straight into the blob.
    if (length <= kFirstBlobPiece) {
        Blob blob;
        blob.Allocate(length);
        InflateReadExact(state, length, blob.Data(), "a blob ends early");
        return blob;
    }
    struct Buffer {
        uint8_t* data = nullptr;
        ~Buffer() { FreeCounted(data); }
    } buffer;
    std::size_t capacity = 0;
    std::size_t filled = 0;
    while (filled < length) {
        if (filled == capacity) {
            capacity = std::min<std::size_t>(length, capacity == 0 ? kFirstBlobPiece : 2 * capacity);
            buffer.data = static_cast<uint8_t*>(ReallocCounted(buffer.data, capacity));
        }
        const std::size_t piece = capacity - filled;
        InflateReadExact(state, static_cast<DWORD>(piece), buffer.data + filled, "a blob ends early");
        filled += piece;
    }
    Blob blob;
    blob.Assign(length, buffer.data);
    return blob;
}

// After the end tag nothing more is parsed, but the zlib stream must still be
// whole: its remaining bytes are inflated and dropped, which checks the
// trailing checksum, and a stream that stops short of its end is refused.
void FinishStream(InflateState& state)
{
    uint8_t sink[4096];
    DWORD read = 0;
    do
        InflateRead(state, sink, sizeof(sink), &read);
    while (read > 0);
    // Everything is consumed now: zlib answers Z_STREAM_END only when it saw the
    // end of the stream, and a buffer error when it still waits for input.
    Bytef probe = 0;
    state.stream.next_out = &probe;
    state.stream.avail_out = 0;
    if (inflate(&state.stream, Z_NO_FLUSH) != Z_STREAM_END)
        Fail("the compressed stream is incomplete");
}

void WriteValues(DeflateState& state, const ImageArchiveNode& node)
{
    for (const auto& [key, text] : node.Strings) {
        WriteU32(state, Tag(ArchiveTagString, key));
        WriteU32(state, static_cast<uint32_t>(text.size()));
        DeflateWrite(state, text.data(), static_cast<DWORD>(text.size()));
    }
    for (const auto& [key, value] : node.Ints) {
        WriteU32(state, Tag(ArchiveTagInt, key));
        WriteU32(state, static_cast<uint32_t>(value));
    }
    for (const auto& [key, blob] : node.Blobs) {
        WriteU32(state, Tag(ArchiveTagBlob, key));
        WriteU32(state, static_cast<uint32_t>(blob.Size()));
        if (blob.Size() > 0)
            DeflateWrite(state, blob.Data(), static_cast<DWORD>(blob.Size()));
    }
    for (const auto& [key, value] : node.Int64s) {
        WriteU32(state, Tag(ArchiveTagInt64, key));
        WriteU32(state, static_cast<uint32_t>(value));
        WriteU32(state, static_cast<uint32_t>(value >> 32));
    }
}

// A copy of the bytes in a new blob; none for no bytes.
Blob CopyToBlob(const void* data, std::size_t size)
{
    Blob blob;
    if (size > 0)
        blob.Assign(size, data);
    return blob;
}

// The properties stored as 32-bit integers, each under its key, in one list
// for storing and reading back; `p` may be const (storing) or not (reading).
template <typename Properties, typename Visit>
void VisitIntegerProperties(Properties& p, Visit visit)
{
    visit(ArchiveKeyXPelsPerMeter, p.XPelsPerMeter);
    visit(ArchiveKeyYPelsPerMeter, p.YPelsPerMeter);
    visit(ArchiveKeyOriginalWidth, p.OriginalImageSize.cx);
    visit(ArchiveKeyOriginalHeight, p.OriginalImageSize.cy);
    visit(ArchiveKeyOriginalBpp, p.OriginalBpp);
    visit(ArchiveKeyReserved, p.Reserved);
    visit(ArchiveKeyApertureNumerator, p.Aperture.Numerator);
    visit(ArchiveKeyApertureDenominator, p.Aperture.Denominator);
    visit(ArchiveKeyIsoSpeed, p.IsoSpeed);
    visit(ArchiveKeyWhiteBalance, p.WhiteBalance);
    visit(ArchiveKeyExposureNumerator, p.ExposureTime.Numerator);
    visit(ArchiveKeyExposureDenominator, p.ExposureTime.Denominator);
    visit(ArchiveKeyFocalLengthNumerator, p.FocalLength.Numerator);
    visit(ArchiveKeyFocalLengthDenominator, p.FocalLength.Denominator);
    visit(ArchiveKeyFocalLength35mm, p.FocalLength35mm);
    visit(ArchiveKeyOrientation, p.Orientation);
}

// The identity of a file a metadata node keeps by reference, as stored.
struct KeptFileValues {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    uint64_t writeTime = 0;
};

RefPtr<const KeptFile> MakeKeptFile(std::string_view path, const KeptFileValues& values)
{
    Platform::FileInformation identity;
    identity.isRegularFile = true;
    identity.device = values.device;
    identity.inode = values.inode;
    identity.size = values.size;
    identity.lastWriteTime.dwLowDateTime = static_cast<DWORD>(values.writeTime);
    identity.lastWriteTime.dwHighDateTime = static_cast<DWORD>(values.writeTime >> 32);
    return new RefObj<KeptFile>(Platform::FileNameToWide(path), identity);
}

// The image's texts, each under its key, in one list for storing and reading
// back; `image` may be const (storing) or not (reading).
template <typename Texts, typename Visit>
void VisitTexts(Texts& image, Visit visit)
{
    visit(ArchiveKeyTitle, image.Title);
    visit(ArchiveKeyTags, image.Tags);
    visit(ArchiveKeyDescription, image.Description);
    visit(ArchiveKeyFlickr, image.Flickr);
    visit(ArchiveKeyObjectName, image.ObjectName);
    visit(ArchiveKeyStatistics, image.Statistics);
    visit(ArchiveKeyLoaderName, image.LoaderName);
    visit(ArchiveKeyExtraText1, image.ExtraText1);
    visit(ArchiveKeyExtraText2, image.ExtraText2);
}

// Reads an archive from a stream of stored blocks straight into the image,
// with the result the tree reader (the reading constructor, then ReadImage)
// gives for the same stream, faults included: the same values win, the same
// streams are refused. It keeps no tree: values the image does not take are
// passed over, and page bytes go once from the stream into their page record.
// The stream's checksum was checked when the source opened, so the end tag
// ends the reading.
class InPlaceImageReader {
public:
    InPlaceImageReader(StoredZlibReader& source, Image& image) : m_source(source), m_image(image) {}

    void Read();

private:
    // What the open child of the root is: only pages and metadata entries are read.
    enum class Child { Other, Page, MetaData };

    uint32_t ReadU32(const char* what);
    void ReadString(int32_t key);
    void ReadBlob(int32_t key);
    void SetInt(int32_t key, int32_t value);
    void SetInt64(int32_t key, uint64_t value);
    void OpenChild(int32_t key);
    void CloseChild();
    void Finish();

    StoredZlibReader& m_source;
    Image& m_image;
    int m_depth = 0;
    Child m_child = Child::Other;
    // The open page node: its record (null until its bytes come) and integers 1-9.
    Page m_page;
    std::array<int32_t, ArchiveKeyPageFormat + 1> m_pageInts{};
    // The open metadata node: its entry and the file it may keep by reference
    // (no path: none).
    MetaData m_entry;
    std::string m_keptPath;
    KeptFileValues m_kept;
    std::vector<Page> m_pages;
    std::vector<MetaData> m_metaData;
};

void InPlaceImageReader::Read()
{
    for (;;) {
        const uint32_t tag = ReadU32("the stream ends before its end tag");
        const auto key = static_cast<int32_t>(tag & ArchiveTagKeyMask);
        switch (tag & ArchiveTagTypeMask) {
        case ArchiveTagOpenNode:
            if (m_depth == kMaxNodeDepth)
                Fail("nodes nested too deep");
            if (m_depth++ == 0)
                OpenChild(key);
            break;
        case ArchiveTagCloseNode:
            if (m_depth == 0)
                Fail("a close tag at the root");
            if (--m_depth == 0)
                CloseChild();
            break;
        case ArchiveTagString:
            ReadString(key);
            break;
        case ArchiveTagInt:
            SetInt(key, static_cast<int32_t>(ReadU32("an integer ends early")));
            break;
        case ArchiveTagBlob:
            ReadBlob(key);
            break;
        case ArchiveTagInt64: {
            const uint64_t low = ReadU32("a 64-bit integer ends early");
            const uint64_t high = ReadU32("a 64-bit integer ends early");
            SetInt64(key, low | high << 32);
            break;
        }
        case ArchiveTagEnd:
            Finish();
            return;
        default:
            // Types this reader does not know carry no payload it could skip.
            break;
        }
    }
}

uint32_t InPlaceImageReader::ReadU32(const char* what)
{
    uint8_t bytes[4];
    if (!m_source.Read(bytes, sizeof(bytes)))
        Fail(what);
    return LoadLE32(bytes);
}

void InPlaceImageReader::ReadString(int32_t key)
{
    const uint32_t length = ReadU32("a string length ends early");
    if (length > m_source.Remaining())
        Fail("a string ends early");
    std::wstring* field = nullptr;
    if (m_depth == 0)
        VisitTexts(m_image, [&](int32_t textKey, std::wstring& text) {
            if (textKey == key)
                field = &text;
        });
    if (field == nullptr) {
        m_source.Skip(length);
        return;
    }
    std::string text(length, '\0');
    m_source.Read(text.data(), length);
    // The value ends at its first zero byte, as a C string would.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    *field = Platform::AnsiToWide(text);
}

void InPlaceImageReader::ReadBlob(int32_t key)
{
    const uint32_t length = ReadU32("a blob length ends early");
    if (length > m_source.Remaining())
        Fail("a blob ends early");
    // An empty blob is no value: an earlier one under the key stays.
    if (length == 0)
        return;
    if (m_depth == 1 && m_child == Child::Page && key == ArchiveKeyPageData) {
        m_page = Page::Allocate(length);
        m_source.Read(m_page.GetBody(), length);
    } else if (m_depth == 1 && m_child == Child::MetaData && key == ArchiveKeyMetaDataBytes) {
        Blob bytes;
        bytes.Allocate(length);
        m_source.Read(bytes.Data(), length);
        m_entry.Data = std::move(bytes);
    } else if (m_depth == 1 && m_child == Child::MetaData && key == ArchiveKeyKeptFilePath) {
        m_keptPath.resize(length);
        m_source.Read(m_keptPath.data(), length);
    } else {
        m_source.Skip(length);
    }
}

void InPlaceImageReader::SetInt(int32_t key, int32_t value)
{
    if (m_depth == 0) {
        if (key == ArchiveKeyFlags)
            m_image.Flags = static_cast<uint32_t>(value);
        VisitIntegerProperties(m_image.Properties, [&](int32_t propertyKey, auto& field) {
            if (propertyKey == key)
                field = static_cast<std::remove_reference_t<decltype(field)>>(value);
        });
    } else if (m_depth == 1 && m_child == Child::Page) {
        if (key >= ArchiveKeyPageFlags && key <= ArchiveKeyPageFormat)
            m_pageInts[static_cast<std::size_t>(key)] = value;
    } else if (m_depth == 1 && m_child == Child::MetaData && key == ArchiveKeyMetaDataKind) {
        m_entry.Kind = value;
    }
}

void InPlaceImageReader::SetInt64(int32_t key, uint64_t value)
{
    if (m_depth == 0 && key == ArchiveKeyDateTaken) {
        m_image.Properties.DateTaken = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    } else if (m_depth == 1 && m_child == Child::MetaData) {
        switch (key) {
        case ArchiveKeyKeptFileDevice:
            m_kept.device = value;
            break;
        case ArchiveKeyKeptFileInode:
            m_kept.inode = value;
            break;
        case ArchiveKeyKeptFileSize:
            m_kept.size = value;
            break;
        case ArchiveKeyKeptFileWriteTime:
            m_kept.writeTime = value;
            break;
        default:
            break;
        }
    }
}

void InPlaceImageReader::OpenChild(int32_t key)
{
    m_child = key == ArchiveKeyPage ? Child::Page : key == ArchiveKeyMetaData ? Child::MetaData : Child::Other;
}

void InPlaceImageReader::CloseChild()
{
    if (m_child == Child::Page) {
        // A page without data bytes is an empty body; Finish checks whether
        // its header allows that.
        Page record = m_page.IsNull() ? Page::Allocate(0) : std::move(m_page);
        const auto& ints = m_pageInts;
        record->Flags = static_cast<uint32_t>(ints[ArchiveKeyPageFlags]);
        record->FrameDelay = static_cast<uint32_t>(ints[ArchiveKeyPageFrameDelay]);
        record->BackgroundColor = static_cast<COLORREF>(ints[ArchiveKeyPageBackgroundColor]);
        record->TransparentColor = static_cast<COLORREF>(ints[ArchiveKeyPageTransparentColor]);
        record->Left = ints[ArchiveKeyPageLeft];
        record->Top = ints[ArchiveKeyPageTop];
        record->Right = ints[ArchiveKeyPageRight];
        record->Bottom = ints[ArchiveKeyPageBottom];
        record->Format = static_cast<PixelFormat>(ints[ArchiveKeyPageFormat]);
        m_pages.push_back(std::move(record));
    } else if (m_child == Child::MetaData) {
        if (!m_keptPath.empty())
            m_entry.File = MakeKeptFile(m_keptPath, m_kept);
        m_metaData.push_back(std::move(m_entry));
    }
    m_child = Child::Other;
    m_page = Page();
    m_pageInts = {};
    m_entry = MetaData();
    m_keptPath.clear();
    m_kept = KeptFileValues();
}

void InPlaceImageReader::Finish()
{
    // A node still open at the end counts as the tree reader counts it: a child
    // of the root all the same.
    if (m_depth > 0)
        CloseChild();
    for (const Page& page : m_pages) {
        if (!page.IsBodyConsistent())
            Fail("a page's data does not fit its format and rectangle");
    }
    m_image.Pages = std::move(m_pages);
    m_image.MetaData = std::move(m_metaData);
}

} // namespace

void InflateReadExact(InflateState& state, DWORD count, void* destination, const char* detail)
{
    DWORD read = 0;
    InflateRead(state, destination, count, &read);
    if (read != count)
        Fail(detail);
}

// ImageArchiveNode

ImageArchiveNode::~ImageArchiveNode() = default;

void ImageArchiveNode::Write(DeflateState& state) const
{
    WriteValues(state, *this);
    for (const auto& child : Children) {
        WriteU32(state, Tag(ArchiveTagOpenNode, child->Key));
        child->Write(state);
        WriteU32(state, Tag(ArchiveTagCloseNode, child->Key));
    }
}

// ImageArchive

ImageArchive::ImageArchive(InflateState& state) { Read(state); }

void ImageArchive::BeginNode(int32_t key)
{
    auto child = std::make_unique<ImageArchiveNode>(key, m_current);
    ImageArchiveNode* node = child.get();
    m_current->Children.push_back(std::move(child));
    m_current = node;
}

void ImageArchive::EndNode()
{
    if (m_current->Parent != nullptr)
        m_current = m_current->Parent;
}

void ImageArchive::SetString(int32_t key, const std::wstring& text)
{
    m_current->Strings[key] = Platform::WideToAnsi(text);
}

void ImageArchive::GetString(int32_t key, const ImageArchiveNode& node, std::wstring& text)
{
    const auto found = node.Strings.find(key);
    if (found != node.Strings.end())
        text = Platform::AnsiToWide(found->second);
}

void ImageArchive::GetInt(int32_t key, const ImageArchiveNode& node, int32_t& value)
{
    const auto found = node.Ints.find(key);
    if (found != node.Ints.end())
        value = found->second;
}

void ImageArchive::GetInt64(int32_t key, const ImageArchiveNode& node, uint64_t& value)
{
    const auto found = node.Int64s.find(key);
    if (found != node.Int64s.end())
        value = found->second;
}

void ImageArchive::GetBlob(int32_t key, const ImageArchiveNode& node, Page& page)
{
    const auto found = node.Blobs.find(key);
    if (found == node.Blobs.end())
        return;
    page.Free();
    const Blob& blob = found->second;
    if (blob.Size() > 0) {
        page = Page::Allocate(blob.Size());
        std::memcpy(page.GetBody(), blob.Data(), blob.Size());
    }
}

void ImageArchive::GetBlob(int32_t key, const ImageArchiveNode& node, Blob& blob)
{
    const auto found = node.Blobs.find(key);
    if (found == node.Blobs.end())
        return;
    blob = CopyToBlob(found->second.Data(), found->second.Size());
}

void ImageArchive::Write(DeflateState& state) const
{
    m_root.Write(state);
    WriteU32(state, ArchiveTagEnd);
}

void ImageArchive::Read(InflateState& state)
{
    int depth = 0;
    for (;;) {
        const uint32_t tag = ReadU32(state, "the stream ends before its end tag");
        const auto key = static_cast<int32_t>(tag & ArchiveTagKeyMask);
        switch (tag & ArchiveTagTypeMask) {
        case ArchiveTagOpenNode:
            if (depth == kMaxNodeDepth)
                Fail("nodes nested too deep");
            BeginNode(key);
            ++depth;
            break;
        case ArchiveTagCloseNode:
            if (m_current->Parent == nullptr)
                Fail("a close tag at the root");
            m_current = m_current->Parent;
            --depth;
            break;
        case ArchiveTagString: {
            const uint32_t length = ReadU32(state, "a string length ends early");
            m_current->Strings[key] = ReadStringPayload(state, length);
            break;
        }
        case ArchiveTagInt:
            m_current->Ints[key] = static_cast<int32_t>(ReadU32(state, "an integer ends early"));
            break;
        case ArchiveTagBlob: {
            const uint32_t length = ReadU32(state, "a blob length ends early");
            if (length > 0)
                m_current->Blobs[key] = ReadBlobPayload(state, length);
            break;
        }
        case ArchiveTagInt64: {
            const uint64_t low = ReadU32(state, "a 64-bit integer ends early");
            const uint64_t high = ReadU32(state, "a 64-bit integer ends early");
            m_current->Int64s[key] = low | high << 32;
            break;
        }
        case ArchiveTagEnd:
            FinishStream(state);
            m_current = &m_root;
            return;
        default:
            // Types this reader does not know carry no payload it could skip.
            break;
        }
    }
}

void ImageArchive::ReadImage(Image& image)
{
    m_current = &m_root;
    const ImageArchiveNode& root = m_root;
    VisitTexts(image, [&root](int32_t key, std::wstring& text) { GetString(key, root, text); });
    auto flags = static_cast<int32_t>(image.Flags);
    GetInt(ArchiveKeyFlags, root, flags);
    image.Flags = static_cast<uint32_t>(flags);
    ReadProperties(image);
    ReadPages(image);
    ReadMetaData(image);
}

void ImageArchive::ReadProperties(Image& image)
{
    const ImageArchiveNode& root = *m_current;
    // Each field keeps its value unless the archive holds its key.
    auto read = [&root](int32_t key, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        auto value = static_cast<int32_t>(field);
        GetInt(key, root, value);
        field = static_cast<Field>(value);
    };
    ImageProperties& p = image.Properties;
    VisitIntegerProperties(p, read);
    uint64_t dateTaken = uint64_t{p.DateTaken.dwHighDateTime} << 32 | p.DateTaken.dwLowDateTime;
    GetInt64(ArchiveKeyDateTaken, root, dateTaken);
    p.DateTaken = {static_cast<DWORD>(dateTaken), static_cast<DWORD>(dateTaken >> 32)};
}

void ImageArchive::ReadPages(Image& image)
{
    image.Pages.clear();
    for (const auto& child : m_root.Children) {
        if (child->Key != ArchiveKeyPage)
            continue;
        m_current = child.get();
        Page page;
        ReadPage(page);
        m_current = &m_root;
        image.Pages.push_back(std::move(page));
    }
}

void ImageArchive::ReadPage(Page& page)
{
    const ImageArchiveNode& node = *m_current;
    Page record;
    GetBlob(ArchiveKeyPageData, node, record);
    // A page without data bytes is an empty body; the check below decides
    // whether its header allows that.
    if (record.IsNull())
        record = Page::Allocate(0);
    auto read = [&node](int32_t key) {
        int32_t value = 0;
        GetInt(key, node, value);
        return value;
    };
    record->Flags = static_cast<uint32_t>(read(ArchiveKeyPageFlags));
    record->FrameDelay = static_cast<uint32_t>(read(ArchiveKeyPageFrameDelay));
    record->BackgroundColor = static_cast<COLORREF>(read(ArchiveKeyPageBackgroundColor));
    record->TransparentColor = static_cast<COLORREF>(read(ArchiveKeyPageTransparentColor));
    record->Left = read(ArchiveKeyPageLeft);
    record->Top = read(ArchiveKeyPageTop);
    record->Right = read(ArchiveKeyPageRight);
    record->Bottom = read(ArchiveKeyPageBottom);
    record->Format = static_cast<PixelFormat>(read(ArchiveKeyPageFormat));
    if (!record.IsBodyConsistent())
        Fail("a page's data does not fit its format and rectangle");
    page = std::move(record);
}

RefPtr<const KeptFile> ImageArchive::ReadKeptFile(const ImageArchiveNode& node)
{
    const auto path = node.Blobs.find(ArchiveKeyKeptFilePath);
    if (path == node.Blobs.end() || path->second.Size() == 0)
        return nullptr;
    KeptFileValues values;
    GetInt64(ArchiveKeyKeptFileDevice, node, values.device);
    GetInt64(ArchiveKeyKeptFileInode, node, values.inode);
    GetInt64(ArchiveKeyKeptFileSize, node, values.size);
    GetInt64(ArchiveKeyKeptFileWriteTime, node, values.writeTime);
    return MakeKeptFile(std::string_view(reinterpret_cast<const char*>(path->second.Data()), path->second.Size()),
                        values);
}

void ImageArchive::ReadMetaData(Image& image)
{
    image.MetaData.clear();
    for (const auto& child : m_root.Children) {
        if (child->Key != ArchiveKeyMetaData)
            continue;
        MetaData entry;
        GetBlob(ArchiveKeyMetaDataBytes, *child, entry.Data);
        GetInt(ArchiveKeyMetaDataKind, *child, entry.Kind);
        entry.File = ReadKeptFile(*child);
        image.MetaData.push_back(std::move(entry));
    }
}

namespace {

Blob Store(const Image& image, DeflateState& state, int level)
{
    Blob stored;
    {
        ImageArchive archive;
        image.Serialize(archive);
        StreamBlob output(&stored);
        DeflateBegin(output, state, level);
        archive.Write(state);
        DeflateFinish(state);
        output.Close(nullptr);
        state.output = nullptr;
    }
    return stored;
}

} // namespace

Blob ImageArchive::StoreImage(const Image& image)
{
    DeflateState state;
    Blob stored = Store(image, state, kDeflateBestLevel);
    DeflateEnd(state);
    return stored;
}

Blob ImageArchive::StoreImage(const Image& image, DeflateState& reused, int level)
{
    return Store(image, reused, level);
}

void ImageArchive::RestoreImage(const Blob& stored, Image& image)
{
    StreamConstBlob input(stored);
    InflateState state;
    InflateBegin(input, state);
    {
        ImageArchive archive(state);
        archive.ReadImage(image);
    }
    InflateEnd(state);
}

void ImageArchive::RestoreImage(const void* stored, std::size_t size, Image& image, InflateState& reused)
{
    StoredZlibReader source;
    if (source.Open(stored, size)) {
        InPlaceImageReader(source, image).Read();
        return;
    }
    InflateBeginMemory(stored, size, reused);
    ImageArchive archive(reused);
    archive.ReadImage(image);
}

// The image and page writers live here, beside the keys they write.

void Image::Serialize(ImageArchive& archive) const
{
    VisitTexts(*this, [&archive](int32_t key, const std::wstring& text) { archive.SetString(key, text); });
    archive.SetInt(ArchiveKeyFlags, static_cast<int32_t>(Flags));

    const ImageProperties& p = Properties;
    auto set = [&archive](int32_t key, auto value) { archive.SetInt(key, static_cast<int32_t>(value)); };
    VisitIntegerProperties(p, set);
    archive.SetInt64(ArchiveKeyDateTaken, uint64_t{p.DateTaken.dwHighDateTime} << 32 | p.DateTaken.dwLowDateTime);

    SerializePages(archive);
    SerializeMetaData(archive);
}

void Image::SerializePages(ImageArchive& archive) const
{
    for (const Page& page : Pages) {
        archive.BeginNode(ArchiveKeyPage);
        page.Serialize(archive);
        archive.EndNode();
    }
}

void Image::SerializeMetaData(ImageArchive& archive) const
{
    for (const QV::MetaData& entry : MetaData) {
        archive.BeginNode(ArchiveKeyMetaData);
        if (!entry.Data.IsEmpty())
            archive.SetBlob(ArchiveKeyMetaDataBytes, CopyToBlob(entry.Data.Data(), entry.Data.Size()));
        archive.SetInt(ArchiveKeyMetaDataKind, entry.Kind);
        if (!entry.File.IsNull()) {
            // The reference, not the file: an undo record must not take the
            // file's bytes that the image itself does not hold.
            const std::string path = Platform::WideToFileName(entry.File->GetPath());
            const Platform::FileInformation& identity = entry.File->GetIdentity();
            archive.SetBlob(ArchiveKeyKeptFilePath, CopyToBlob(path.data(), path.size()));
            archive.SetInt64(ArchiveKeyKeptFileDevice, identity.device);
            archive.SetInt64(ArchiveKeyKeptFileInode, identity.inode);
            archive.SetInt64(ArchiveKeyKeptFileSize, identity.size);
            archive.SetInt64(ArchiveKeyKeptFileWriteTime, uint64_t{identity.lastWriteTime.dwHighDateTime} << 32 |
                                                              identity.lastWriteTime.dwLowDateTime);
        }
        archive.EndNode();
    }
}

void Page::Serialize(ImageArchive& archive) const
{
    const tagPAGEDATA& header = *m_record;
    archive.SetInt(ArchiveKeyPageFlags, static_cast<int32_t>(header.Flags));
    archive.SetInt(ArchiveKeyPageFrameDelay, static_cast<int32_t>(header.FrameDelay));
    archive.SetInt(ArchiveKeyPageBackgroundColor, static_cast<int32_t>(header.BackgroundColor));
    archive.SetInt(ArchiveKeyPageTransparentColor, static_cast<int32_t>(header.TransparentColor));
    archive.SetInt(ArchiveKeyPageLeft, header.Left);
    archive.SetInt(ArchiveKeyPageTop, header.Top);
    archive.SetInt(ArchiveKeyPageRight, header.Right);
    archive.SetInt(ArchiveKeyPageBottom, header.Bottom);
    archive.SetInt(ArchiveKeyPageFormat, header.Format);
    archive.SetBlob(ArchiveKeyPageData, CopyToBlob(GetBody(), GetBodySize()));
}

} // namespace QV

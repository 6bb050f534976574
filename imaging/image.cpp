/*
 * Builds, compares and describes an image made of a page list, metadata entries and descriptive
 * texts. Pages are appended through CreatePage, which checks the size, allocates the block and
 * fills the header; the returned handle and the list entry refer to the same page. SetMetaData
 * keeps one entry per kind, holding either bytes or a reference to a kept file, which
 * ReadKeptFiles turns into bytes. For a derived image, CopyExtraInfo carries over the texts and
 * the metadata that still applies.
 */
#include "imaging/image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/referenced.h"
#include "base/stream.h"
#include "platform/format.h"

namespace QV {

// Titles, properties and the other texts stay, so Create on a used image keeps them.
void Image::Free()
{
    Pages.clear();
    MetaData.clear();
}

Page Image::Create(int width, int height, PixelFormat format)
{
    Free();
    return CreatePage(RECT{0, 0, width, height}, format);
}

Page Image::CreatePage(const RECT& rect, PixelFormat format)
{
    // Widened before subtracting, since right = 2000000000 and left = -2000000000 would overflow
    // 32 bits.
    const int64_t width = int64_t{rect.right} - rect.left;
    const int64_t height = int64_t{rect.bottom} - rect.top;
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        throw std::bad_alloc();  // no block can hold a page of a negative or unrepresentable size
    const int paletteSize = GetPaletteSize(format);
    const int64_t stride = CalcStride(format, static_cast<int>(width));
    // Dividing the limit avoids a product that could overflow, and the height test avoids dividing
    // by zero. At height 20000 a row may have at most 214748 bytes, so a stride of 400000 throws.
    if (height != 0 && stride > (int64_t{UINT32_MAX} - int64_t{Page::kHeaderBytes}) / height)
        throw std::bad_alloc();
    Page page = Page::Allocate(static_cast<std::size_t>(stride * height) + 4 * static_cast<std::size_t>(paletteSize));

    page->BackgroundColor = 0xFFFFFFFF;  // white
    page->Left = rect.left;
    page->Top = rect.top;
    page->Right = rect.right;
    page->Bottom = rect.bottom;
    page->Format = format;

    FillDefaultPalette(format, page.GetPalette());

    // Appended last, so a failed allocation leaves the page list as it was.
    Pages.push_back(page);
    return page;
}

// Takes over rectangle, format and palette only; the pixels and the other page attributes are left
// to the caller.
Page Image::CreatePageLike(const Page& model)
{
    // A reference of our own: the model may be one of our pages, and appending
    // the new page may move the page list.
    const Page source = model;
    Page page = CreatePage(source.GetRect(), source.GetFormat());
    std::memcpy(page.GetPalette(), source.GetPalette(), 4 * static_cast<std::size_t>(page.GetPaletteSize()));
    return page;
}

RECT Image::GetBoundingRect() const
{
    if (Pages.empty())
        return RECT{0, 0, 0, 0};
    RECT bounds = Pages.front().GetRect();
    for (const Page& page : Pages) {
        bounds.left = std::min(bounds.left, page->Left);
        bounds.top = std::min(bounds.top, page->Top);
        bounds.right = std::max(bounds.right, page->Right);
        bounds.bottom = std::max(bounds.bottom, page->Bottom);
    }
    return bounds;
}

// Moves all pages by the same amount, so their relative places stay: left edges at -5 and 3 become
// 0 and 8. The span is checked before the first page moves, so a throw changes nothing.
void Image::NormaliseOrigin()
{
    const RECT bounds = GetBoundingRect();
    if (bounds.left == 0 && bounds.top == 0)
        return;
    // Pages far apart (offsets from a file) can span more than 32 bits: then
    // no canvas could hold them, as no page could be made that large.
    if (int64_t{bounds.right} - bounds.left > INT32_MAX || int64_t{bounds.bottom} - bounds.top > INT32_MAX)
        throw std::bad_alloc();
    for (Page& page : Pages) {
        page->Left -= bounds.left;
        page->Right -= bounds.left;
        page->Top -= bounds.top;
        page->Bottom -= bounds.top;
    }
}

// Returns a copy. A missing kind gives an empty entry of that kind, so HasMetaData is needed to
// tell missing from empty.
QV::MetaData Image::GetMetaData(int kind) const
{
    for (const QV::MetaData& entry : MetaData)
        if (entry.Kind == kind)
            return entry;
    return QV::MetaData(kind);
}

void Image::SetMetaData(const QV::MetaData& entry)
{
    for (QV::MetaData& existing : MetaData) {
        if (existing.Kind == entry.Kind) {
            // Both fields are replaced, so neither old bytes nor an old file reference outlives
            // the update.
            existing.Data = entry.Data;
            existing.File = entry.File;
            return;
        }
    }
    MetaData.push_back(entry);
}

bool Image::HasMetaData(int kind) const
{
    return std::any_of(MetaData.begin(), MetaData.end(), [kind](const QV::MetaData& e) { return e.Kind == kind; });
}

bool Image::SetMetaDataFromStream(IStreamIn& stream, int kind)
{
    QV::MetaData entry(kind);
    // The file is not held in memory beside the pixels: most images are only
    // looked at, and the few lossless uses read it again.
    if (RefPtr<KeptFile> file = KeptFile::OfStream(stream); !file.IsNull()) {
        entry.File = file.get();
        SetMetaData(entry);
        return true;
    }
    ULONGLONG size = 0;
    stream.GetSize(size);
    // Rewinds first, as the stream may already have been partly read. An empty stream is stored as
    // an empty entry, while a failed read returns before SetMetaData and keeps any earlier entry.
    if (size > 0 && (stream.Seek(FILE_BEGIN, 0) != 0 || !entry.Data.Load(stream)))
        return false;
    SetMetaData(entry);
    return true;
}

bool Image::KeepsFileAt(const std::wstring& path) const
{
    return std::any_of(MetaData.begin(), MetaData.end(),
                       [&path](const QV::MetaData& entry) { return !entry.File.IsNull() && entry.File->IsAt(path); });
}

void Image::ReadKeptFiles()
{
    // All files are read before any entry changes, so a read that throws leaves the metadata
    // intact. Entries without a file add an empty blob to keep the indices of both lists in step.
    std::vector<Blob> bytes;
    for (const QV::MetaData& entry : MetaData)
        bytes.push_back(entry.File.IsNull() ? Blob() : entry.File->Read());
    for (std::size_t i = 0; i < MetaData.size(); ++i) {
        if (!MetaData[i].File.IsNull()) {
            MetaData[i].Data = std::move(bytes[i]);
            MetaData[i].File = nullptr;
        }
    }
}

// Pages, Flags and the two extra texts are not carried over, and entries of other kinds already in
// the destination stay.
void Image::CopyExtraInfo(Image& destination) const
{
    destination.Title = Title;
    destination.Tags = Tags;
    destination.Description = Description;
    destination.Flickr = Flickr;
    destination.ObjectName = ObjectName;
    destination.Statistics = Statistics;
    destination.LoaderName = LoaderName;
    destination.Properties = Properties;
    for (const QV::MetaData& entry : MetaData) {
        // The kept files and loader records describe this image's encoding,
        // which a derived image no longer has.
        if (entry.Kind != MetaDataJpegFile && entry.Kind != MetaDataLoaderOwn && entry.Kind != MetaDataPngFile)
            destination.SetMetaData(entry);
    }
}

namespace {

bool PagesEqual(const Page& a, const Page& b)
{
    // The bodies are compared last, once format and rectangle agree, so the length taken from a
    // also fits b.
    return a->Bytes == b->Bytes && a->Format == b->Format && a->FrameDelay == b->FrameDelay &&
           a->BackgroundColor == b->BackgroundColor && a->TransparentColor == b->TransparentColor &&
           a->Left == b->Left && a->Top == b->Top && a->Right == b->Right && a->Bottom == b->Bottom &&
           std::memcmp(a.GetBody(), b.GetBody(), a.GetBodySize()) == 0;
}

bool BlobsEqual(const Blob& a, const Blob& b)
{
    // Empty blobs skip memcmp, which must not be given a null pointer even for zero bytes.
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

bool EntriesEqual(const QV::MetaData& a, const QV::MetaData& b)
{
    // A kept file never equals bytes in memory, even with the same content. Past this test b.File
    // is set whenever a.File is, so it can be dereferenced.
    if (a.File.IsNull() != b.File.IsNull())
        return false;
    return BlobsEqual(a.Data, b.Data) && (a.File.IsNull() || a.File->IsSame(*b.File));
}

} // namespace

bool Image::IsEqual(const Image& other) const
{
    if (Title != other.Title || Tags != other.Tags || Description != other.Description || Flickr != other.Flickr ||
        ObjectName != other.ObjectName || Statistics != other.Statistics || LoaderName != other.LoaderName ||
        Flags != other.Flags || ExtraText1 != other.ExtraText1 || ExtraText2 != other.ExtraText2)
        return false;
    if (!(Properties == other.Properties))
        return false;
    if (Pages.size() != other.Pages.size() || MetaData.size() != other.MetaData.size())
        return false;
    for (std::size_t i = 0; i < Pages.size(); ++i)
        if (!PagesEqual(Pages[i], other.Pages[i]))
            return false;
    // Entries are matched by kind, so their order does not matter, whereas pages must agree
    // position by position.
    for (const QV::MetaData& entry : MetaData)
        if (!EntriesEqual(entry, other.GetMetaData(entry.Kind)))
            return false;
    return true;
}

std::wstring Image::FormatSummary() const
{
    // Strings and sizes go in as objects, which relies on FormatString taking typed arguments; a
    // printf-style function could not accept them.
    return Platform::FormatString(
        L"PageCount = %d, MetaDataCount = %d, PelsPerMeter = %d*%d, Title=%s, Tags=%s, Description=%s, "
        L"Flickr=%s, ObjectName=%s, Statistics = %s, LoaderName = %s, Flags = %d, OriginalImageSize = %d*%d, "
        L"OriginalBpp = %d",
        Pages.size(), MetaData.size(), Properties.XPelsPerMeter, Properties.YPelsPerMeter, Title, Tags,
        Description, Flickr, ObjectName, Statistics, LoaderName, Flags, Properties.OriginalImageSize.cx,
        Properties.OriginalImageSize.cy, Properties.OriginalBpp);
}

uint32_t* AllocDwordBuffer(std::size_t n)
{
    // Guards the multiplication: with a 32-bit size_t, 0x40000000 values would wrap to 0 bytes.
    // The caller owns the block and releases it with FreeCounted, as RowBuffer does.
    if (n > SIZE_MAX / sizeof(uint32_t))
        throw std::bad_alloc();
    return static_cast<uint32_t*>(AllocCounted(n * sizeof(uint32_t)));
}

} // namespace QV

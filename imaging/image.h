// The in-memory image: an ordered list of counted pages, the metadata entries
// by kind, the descriptive texts, the image flags and the camera values. A
// value object: copies share the page records and blobs, never the pixels.
// Filled by loaders through the image sinks; read and made by every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/referenced.h"
#include "imaging/image_properties.h"
#include "imaging/meta_data.h"
#include "imaging/page.h"
#include "platform/global_memory.h"
#include "platform/win_types.h"

class ImageLoaderRegistry;

namespace QV {

class IStatus;
class IStreamIn;
class ImageArchive;
class ThumbnailScaler;
struct DibParts;
struct ImageHistograms;

// Image flags.
constexpr uint32_t ImageFlagAnimated = 1;  // the pages are frames on a common canvas
constexpr uint32_t ImageFlagIptc = 8;
constexpr uint32_t ImageFlagXmp = 16;
constexpr uint32_t ImageFlagExif = 32;
constexpr uint32_t ImageFlagIcc = 64;

class Image {
public:
    Image() = default;

    // Another image with its own lists over the same page records and blobs.
    Image Clone() const { return *this; }

    // Releases every page and metadata entry; texts, flags and properties stay.
    void Free();
    // Free, then one page (0, 0, width, height).
    Page Create(int width, int height, PixelFormat format);
    // Appends a page with that rectangle and format: grey-ramp palette (black
    // and white for two entries), zero-filled rows, background colour white.
    // Throws std::bad_alloc when it cannot be made; then nothing is appended.
    Page CreatePage(const RECT& rect, PixelFormat format);
    // Appends a page with the rectangle, format and palette of the given one.
    Page CreatePageLike(const Page& page);

    // Throws std::out_of_range for an index at or above the page count.
    Page GetPage(std::size_t index) const { return Pages.at(index); }
    Page GetFirstPage() const { return GetPage(0); }

    // The union of the page rectangles; (0, 0, 0, 0) without pages.
    RECT GetBoundingRect() const;
    // Moves every page so that the union starts at (0, 0). Throws
    // std::bad_alloc, with the pages where they were, when the union is wider
    // or taller than 32 bits can count (no canvas could hold it).
    void NormaliseOrigin();

    // The first entry of that kind, or an entry of that kind without a blob.
    QV::MetaData GetMetaData(int kind) const;
    // Replaces the blob of the first entry of the entry's kind, or appends the entry.
    void SetMetaData(const QV::MetaData& entry);
    bool HasMetaData(int kind) const;
    // The stream's whole content as the entry of that kind. A stream over a
    // regular file is kept by reference (KeptFile), to be read again when a
    // lossless path needs it; any other stream is read from its start into
    // the entry's blob (an empty stream gives an entry without a blob). False,
    // with the image unchanged, when the stream cannot be rewound or read in full.
    bool SetMetaDataFromStream(IStreamIn& stream, int kind);
    // Whether a file the image keeps by reference is the one the path leads
    // to now (so that writing there replaces it).
    bool KeepsFileAt(const std::wstring& path) const;
    // Reads every file kept by reference into its entry's blob, so that the
    // image no longer depends on the file. Throws kept_file_changed, the image
    // unchanged, when one is no longer the file that was read.
    void ReadKeptFiles();

    // Copies the texts (but the two extra texts), the properties and the
    // metadata but the kept files and loader records into the destination.
    void CopyExtraInfo(Image& destination) const;

    std::wstring GetTitle() const { return Title; }
    std::wstring GetTags() const { return Tags; }
    std::wstring GetDescription() const { return Description; }
    std::wstring GetFlickrId() const { return Flickr; }
    std::wstring GetObjectName() const { return ObjectName; }
    std::wstring GetStatistics() const { return Statistics; }
    std::wstring GetLoaderName() const { return LoaderName; }

    // Turns the image upright by its EXIF orientation when the setting
    // ExifAutoRotate is on: a kept JPEG file losslessly by the matching
    // transform when that turn is perfect (no partial edge block to trim),
    // else the pixels, for every orientation 2-8; a pixel turn leaves the kept
    // file behind. A turned image has orientation 1; one that cannot be turned
    // (an orientation outside 1-8) stays as it is, orientation included.
    // Every image sink runs it when it finishes.
    void ApplyOrientation();

    // Pixel operations. Those that make an image append one page to dst per
    // source page, report progress to the status and answer false when it was
    // cancelled (dst then holds what was made so far). Failing allocations
    // throw std::bad_alloc.

    // Quarter turns: clockwise, anticlockwise, half. Pixels move as stored
    // (palette indices stay indices); the page attributes, the texts, the
    // properties and the metadata but the kept files go with them.
    static bool RotateRight(const Image& src, Image& dst, IStatus& status);
    static bool RotateLeft(const Image& src, Image& dst, IStatus& status);
    static bool Rotate180(const Image& src, Image& dst, IStatus& status);
    // Any angle, clockwise for positive degrees: the nearest quarter turn, then
    // three shears into a larger 24-bit page with black corners. Multiples of
    // 90 give exactly the quarter turn. Animations are coalesced first.
    static bool Rotate(const Image& src, Image& dst, float degrees, IStatus& status);
    // Mirrors: every page reversed left to right, or top to bottom, raw
    // values (palette indices stay indices, palettes are copied), page
    // attributes carried; then the origin is normalised. Texts, properties and
    // metadata are the caller's to copy. Always true.
    static bool MirrorLR(const Image& src, Image& dst);
    static bool MirrorTB(const Image& src, Image& dst);
    // The part of every page inside the rectangle (image coordinates), raw
    // values and palettes copied; a page outside it gives no page. Then the
    // origin is normalised. Always true.
    static bool Crop(const Image& src, Image& dst, const RECT& rect);
    // The three shears of one page by theta radians (anticlockwise as shown for
    // a positive theta), given tan(theta / 2) and sin(theta).
    static bool RotateShear(Image& dst, const Page& page, long double theta, long double tanHalf,
                            long double sine, IStatus& status);
    // The frames of an animation as full 32-bit pages of the bounding
    // rectangle, each showing everything drawn so far; a frame with disposal
    // method 2 starts from a cleared canvas. Frame delays are carried. False,
    // with nothing made, when the composed frames exceed the pixel budget.
    static bool CoalesceFrames(const Image& src, Image& dst);
    // Every page in another pixel format; the image keeps only the pages (its
    // texts, flags, properties and metadata start afresh).
    static void ConvertTo(Image& image, PixelFormat format);
    // Adds the displayed colours of every page to the tables, then stores the
    // largest count of the three tables.
    static void ComputeHistograms(ImageHistograms& record, const Image& image);

    // Feeds every page of the source into a thumbnail sink, then finishes it.
    static void CopyToStream(ThumbnailScaler& sink, const Image& source);
    // A copy that fits the box with the source's aspect ratio, shrunk with the
    // fast thumbnail sink; pages that fit already are copied unscaled.
    static Image CreateThumbnail(const Image& source, int maxWidth, int maxHeight);

    // Writes the image into the archive's current node: the texts, flags and
    // properties, then a node per page and one per metadata entry, each holding
    // a copy of the bytes. Defined with the archive (imaging/image_archive.cpp).
    void Serialize(ImageArchive& archive) const;
    void SerializePages(ImageArchive& archive) const;
    void SerializeMetaData(ImageArchive& archive) const;

    // Whole-image operations: each appends to an empty destination one page
    // per source page, in order, with the source page's frame delay, colours
    // and flags, and returns false when the status asked to cancel (the
    // destination is then to be discarded). Buffers that cannot be had throw
    // std::bad_alloc.

    // 3 × 3 convolution of every page into 24-bit pages; then the pages are
    // moved so that their union starts at (0, 0). Descriptive data is the
    // caller's to copy.
    static bool Convolve(const Image& src, Image& dst, const ConvolutionKernel& kernel, int32_t divisor,
                         int32_t bias, IStatus& status);
    // The "Optimised" resize: every page scaled in proportion to the bounding
    // rectangle by the page blit's box reduction or linear enlargement; then
    // the origin is normalised and the descriptive data copied. Never cancels.
    static bool Scale(const Image& src, Image& dst, int width, int height);
    // The two-pass resampler with kernel `kernelIndex` of the kernel table
    // (imaging/resample.h): every page scaled in proportion to the bounding
    // rectangle into an opaque 24-bit page. Copies no descriptive data.
    static bool Resample(SIZE newSize, int kernelIndex, const Image& src, Image& dst, IStatus& status);

    // Conversions to and from device-independent bitmaps (imaging/dib.h).

    // A packed DIB of the first page in new global memory that the caller
    // owns; null without pages. Throws std::bad_alloc when no memory is had.
    static HGLOBAL CopyToHGlobal(const Image& image);
    // Reads a packed DIB; false, the image unchanged, for a block that does
    // not hold one this system reads. The handle stays the caller's.
    static bool CopyFromHGlobal(HGLOBAL memory, Image& image);
    // Reads a DIB given in parts; false, the image unchanged, for a header,
    // colour table, mask or size that does not describe a bitmap this system
    // reads. Rows the bits do not reach stay as a new page has them.
    static bool CopyFromDib(const DibParts& dib, Image& image);
    // One 32-bit page from a 32-bit bitmap (blue in the low byte); false for
    // a bitmap without pixels or of another depth.
    static bool CopyFromBitmap(Image& image, const BITMAP& bitmap);
    // The program's built-in sample image (resource "IMAGE" 101, a JPEG), read
    // through the loader front end over the registry (imaging/image_reader.h);
    // without pages when no loader read it (the front end reports a loader's
    // failure as a result). Throws
    // std::runtime_error "Failed to load bitmap resource" without the resource.
    static void LoadFromResource(Image& result, ImageLoaderRegistry& registry);

    // Texts, flags, properties, pages (headers but the flags, then the bodies
    // byte by byte) and metadata by kind (a file kept by reference by its path
    // and identity), all equal.
    bool IsEqual(const Image& other) const;

    // One line of counts, resolution, texts and flags.
    std::wstring FormatSummary() const;

    std::vector<Page> Pages;
    std::vector<QV::MetaData> MetaData;
    std::wstring Title;        // the IPTC headline
    std::wstring Tags;         // keywords joined with "; "
    std::wstring Description;  // the caption
    std::wstring Flickr;       // the photo service's id; empty when not uploaded
    std::wstring ObjectName;   // the Dublin Core title
    std::wstring Statistics;   // the loader's account of the file
    std::wstring LoaderName;   // the key of the format that read the image
    std::wstring ExtraText1;   // carried, compared and archived only
    std::wstring ExtraText2;
    uint32_t Flags = 0;
    ImageProperties Properties;
};

// A temporary buffer of n 32-bit words, counted in QV::TempBufferBytes; free it
// with QV::FreeCounted. Throws std::bad_alloc when it cannot be made.
uint32_t* AllocDwordBuffer(std::size_t n);

// Owns one AllocDwordBuffer block for a scope, so that an exception on the way
// still leaves the counter exact.
class DwordBuffer {
public:
    explicit DwordBuffer(std::size_t n) : m_words(AllocDwordBuffer(n)) {}
    ~DwordBuffer() { FreeCounted(m_words); }
    DwordBuffer(const DwordBuffer&) = delete;
    DwordBuffer& operator=(const DwordBuffer&) = delete;

    uint32_t* get() const { return m_words; }
    uint32_t& operator[](std::size_t i) const { return m_words[i]; }

private:
    uint32_t* m_words;
};

} // namespace QV

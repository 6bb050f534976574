// The in-memory image: an ordered list of counted pages, the metadata entries
// by kind, the descriptive texts, the image flags and the camera values. A
// value object: copies share the page records and blobs, never the pixels.
// Filled by loaders through the image sinks; read and made by every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image_properties.h"
#include "imaging/meta_data.h"
#include "imaging/page.h"
#include "platform/win_types.h"

namespace QV {

class IStreamIn;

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
    // Moves every page so that the union starts at (0, 0).
    void NormaliseOrigin();

    // The first entry of that kind, or an entry of that kind without a blob.
    QV::MetaData GetMetaData(int kind) const;
    // Replaces the blob of the first entry of the entry's kind, or appends the entry.
    void SetMetaData(const QV::MetaData& entry);
    bool HasMetaData(int kind) const;
    // The stream's whole content, read from its start, as the entry of that
    // kind (an empty stream gives an entry without a blob). False, with the
    // image unchanged, when the stream cannot be rewound or read in full.
    bool SetMetaDataFromStream(IStreamIn& stream, int kind);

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

    // Texts, flags, properties, pages (headers but the flags, then the bodies
    // byte by byte) and metadata by kind, all equal.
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

} // namespace QV

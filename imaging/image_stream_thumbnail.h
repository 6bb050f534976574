// Thumbnails and previews made while the pixels arrive, never from a full-size
// copy: each arriving row is summed into an accumulator of the box's size and
// the averaged rows are written into a small page as soon as they are complete.
// The instance over the sink interface serves the loaders (folder thumbnails);
// the fast and fine instances shrink images already in memory (small previews;
// filter previews, mail and upload copies) through QV::Image::CopyToStream.
#pragma once

#include <string>

#include "imaging/image_stream.h"
#include "imaging/row_converters.h"

namespace QV {

class SearchCriteria;

// What every thumbnail sink does with the pages it is given. A page that fits
// the box passes through unchanged as in a plain sink; a larger one is shrunk
// by a whole factor in 1/4096 steps to fit, keeping its aspect ratio.
class ThumbnailScaler {
public:
    // Takes the accumulator of cx × cy cells (counted in QV::TempBufferBytes);
    // throws std::bad_alloc when it cannot. A box below 1 × 1 counts as 1 × 1.
    // Fine: every pixel is averaged with its alpha (opaque formats count as
    // opaque) into 32-bit pages; otherwise rows that do not start a target
    // row exactly give one sample per target pixel, and pages without alpha
    // come out as 16-bit 5-5-5.
    ThumbnailScaler(Image& target, int cx, int cy, bool fine);
    // Completes the last page, applies the orientation and frees the buffers.
    ~ThumbnailScaler();
    ThumbnailScaler(const ThumbnailScaler&) = delete;
    ThumbnailScaler& operator=(const ThumbnailScaler&) = delete;

    // Completes the previous page first. Rows in order: a target row is
    // written as soon as the rows after it have started.
    void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder);
    // Row y (0 = top) in the page's own format; rows outside the page are ignored.
    void SetLine(int y, const uint8_t* row);
    void SetPalette(const uint32_t* palette);
    // Writes the target rows up to the last one that received a row, then
    // applies the image's orientation.
    void Finish();

    // As in a plain sink for a page that passes through; no effect while a
    // page is being shrunk, so a thumbnail page carries none of these.
    void AddPageFlags(uint32_t flags);
    void AddImageFlags(uint32_t flags);
    void SetFrameDelay(int delay);
    void SetDisposalMethod(int method);
    void SetBackgroundColor(COLORREF color);
    void SetTransparentColor(COLORREF color);

    SIZE GetBox() const { return SIZE{m_cx, m_cy}; }

protected:
    Image& m_target;

private:
    void WriteRows(int last);
    void Complete();
    void FreeBuffers();

    Page m_page;                     // the page being written
    AveragingCell* m_cells = nullptr;  // cx × cy, zeroed for every shrunk page
    uint32_t* m_sourceRow = nullptr;   // one converted source row
    int m_sourceRowCapacity = 0;
    uint32_t* m_targetRow = nullptr;   // one resolved target row (cx values)
    bool m_scaling = false;
    RECT m_sourceRect{};
    RECT m_targetRect{};
    PixelFormat m_sourceFormat = PixelFormat24;
    uint32_t m_palette[256] = {};
    int m_cx;
    int m_cy;
    bool m_fine;
    bool m_accumulating = false;
    bool m_rowsInOrder = false;
    int m_lastWrittenRow = -1;
    int m_currentTargetRow = -1;
};

// Tags of the two instances without the sink interface.
struct ThumbnailFast {};
struct ThumbnailFine {};

template <typename Interface>
class ImageStreamThumbnail;

// The loaders' thumbnail sink: asks for a reduced decode of the box's size,
// skips the pixels of images that fail the search criteria, and keeps no
// metadata (only its image flags, while no page is being shrunk).
template <>
class ImageStreamThumbnail<IImageStream> final : public IImageStream, public ThumbnailScaler {
public:
    // The criteria are only read here, and must outlive the sink.
    ImageStreamThumbnail(Image& target, SearchCriteria& criteria, int cx, int cy);

    // Throws QV::image_too_large for a page over the thumbnail budget.
    void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder) override;
    void SetLine(int y, const uint8_t* row) override { ThumbnailScaler::SetLine(y, row); }
    void SetPalette(const uint32_t* palette) override { ThumbnailScaler::SetPalette(palette); }
    void Finish() override { ThumbnailScaler::Finish(); }
    SIZE GetThumbnailSize() override { return GetBox(); }
    bool IsThumbnail() override { return true; }
    bool ContinueAfterMetaData() override;
    bool WantOriginalStream() override { return false; }
    void AddPageFlags(uint32_t flags) override { ThumbnailScaler::AddPageFlags(flags); }
    void AddImageFlags(uint32_t flags) override { ThumbnailScaler::AddImageFlags(flags); }
    void SetFrameDelay(int delay) override { ThumbnailScaler::SetFrameDelay(delay); }
    void SetDisposalMethod(int method) override { ThumbnailScaler::SetDisposalMethod(method); }
    void SetBackgroundColor(COLORREF color) override { ThumbnailScaler::SetBackgroundColor(color); }
    void SetTransparentColor(COLORREF color) override { ThumbnailScaler::SetTransparentColor(color); }
    void SetStatistics(const std::wstring& text) override;
    void SetLoaderName(const std::wstring& text) override;
    // Keeps the date taken for the criteria.
    void SetProperties(const ImageProperties& properties) override;
    void SetMetaDataFromStream(IStreamIn&, int) override {}
    // Only the image flag of the entry's kind.
    void SetMetaData(const MetaData& entry) override;
    // Keeps the headline, keywords and description for the criteria.
    void SetDescription(const MetaData& iptc, const MetaData& xmp) override;

private:
    SearchCriteria& m_criteria;
    FILETIME m_dateTaken{};
    std::wstring m_title;
    std::wstring m_tags;
    std::wstring m_description;
};

// Shrinks images in memory quickly: the small preview of the viewed image and
// the description sheet (QV::Image::CreateThumbnail).
template <>
class ImageStreamThumbnail<ThumbnailFast> final : public ThumbnailScaler {
public:
    ImageStreamThumbnail(Image& target, int cx, int cy) : ThumbnailScaler(target, cx, cy, false) {}
};

// Shrinks images in memory averaging every pixel: filter and JPEG-option
// previews, mail attachments and photo uploads.
template <>
class ImageStreamThumbnail<ThumbnailFine> final : public ThumbnailScaler {
public:
    ImageStreamThumbnail(Image& target, int cx, int cy) : ThumbnailScaler(target, cx, cy, true) {}
};

} // namespace QV

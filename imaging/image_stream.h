// The image sink: what a loader tells about the image it decodes, page by page
// and row by row, and the questions it asks before decoding. The plain sinks
// write into a target image; the thumbnail sinks shrink the rows as they come.
// Loaders, the copy of an image into a sink and the thumbnail decoder use it.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/image_properties.h"
#include "imaging/meta_data.h"
#include "imaging/page.h"
#include "imaging/pixel_format.h"
#include "platform/win_types.h"

namespace QV {

class Image;
class IStreamIn;

// The calling order a sink relies on: the questions (IsThumbnail,
// GetThumbnailSize, WantOriginalStream); image-level facts in any order;
// ContinueAfterMetaData (false: no pixels follow); per page CreatePage, the
// palette and page colours, then SetLine for every row from the top; the whole
// input as kind 7 when it was wanted; Finish once at the end.
class IImageStream {
public:
    virtual void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder) = 0;
    // Row y (0 = top of the page) in the page's own format.
    virtual void SetLine(int y, const uint8_t* row) = 0;
    // Where row y of the page being written lies, so that a loader can decode
    // straight into it instead of into a row of its own that SetLine copies;
    // null when the sink keeps no such row (it shrinks or forwards the rows).
    // A row decoded there is still announced with SetLine(y, that row), which
    // then copies nothing.
    virtual uint8_t* GetLineBuffer(int) { return nullptr; }
    virtual void SetPalette(const uint32_t* palette) = 0;
    virtual void Finish() = 0;
    // (0, 0) means the full size.
    virtual SIZE GetThumbnailSize() = 0;
    virtual bool IsThumbnail() = 0;
    virtual bool ContinueAfterMetaData() = 0;
    virtual bool WantOriginalStream() = 0;
    virtual void AddPageFlags(uint32_t flags) = 0;
    virtual void AddImageFlags(uint32_t flags) = 0;
    virtual void SetFrameDelay(int delay) = 0;
    virtual void SetDisposalMethod(int method) = 0;
    virtual void SetBackgroundColor(COLORREF color) = 0;
    virtual void SetTransparentColor(COLORREF color) = 0;
    virtual void SetStatistics(const std::wstring& text) = 0;
    virtual void SetLoaderName(const std::wstring& text) = 0;
    virtual void SetProperties(const ImageProperties& properties) = 0;
    virtual void SetMetaDataFromStream(IStreamIn& stream, int kind) = 0;
    virtual void SetMetaData(const MetaData& entry) = 0;
    virtual void SetDescription(const MetaData& iptc, const MetaData& xmp) = 0;

protected:
    ~IImageStream() = default;
};

// The image flag that a metadata entry of this kind sets (EXIF, IPTC, XMP, ICC); 0 for other kinds.
uint32_t ImageFlagOfMetaData(int kind);

// The plain sinks: everything the loader tells goes into the target image.
// Instance 1 also asks for the whole input as metadata kind 7, so that a JPEG
// keeps its file for lossless operations; instance 0 does not. Made on the
// stack over a target that outlives it; its end turns the image upright by its
// EXIF orientation when the user asked for that.
template <typename Interface, int Instance>
class ImageStream final : public Interface {
public:
    explicit ImageStream(Image& target) : m_target(target) {}
    ~ImageStream();
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder) override;
    void SetLine(int y, const uint8_t* row) override;
    uint8_t* GetLineBuffer(int y) override;
    void SetPalette(const uint32_t* palette) override;
    void Finish() override;
    SIZE GetThumbnailSize() override { return SIZE{0, 0}; }
    bool IsThumbnail() override { return false; }
    bool ContinueAfterMetaData() override { return true; }
    bool WantOriginalStream() override { return Instance == 1; }
    void AddPageFlags(uint32_t flags) override;
    void AddImageFlags(uint32_t flags) override;
    void SetFrameDelay(int delay) override;
    void SetDisposalMethod(int method) override;
    void SetBackgroundColor(COLORREF color) override;
    void SetTransparentColor(COLORREF color) override;
    void SetStatistics(const std::wstring& text) override;
    void SetLoaderName(const std::wstring& text) override;
    void SetProperties(const ImageProperties& properties) override;
    void SetMetaDataFromStream(IStreamIn& stream, int kind) override;
    void SetMetaData(const MetaData& entry) override;
    void SetDescription(const MetaData& iptc, const MetaData& xmp) override;

private:
    Image& m_target;
    Page m_page;  // the page being written; empty until the first CreatePage
    RECT m_canvas{};  // the union of the target's pages, once it has some
};

extern template class ImageStream<IImageStream, 0>;
extern template class ImageStream<IImageStream, 1>;

} // namespace QV

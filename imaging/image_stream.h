// The image sink: what a loader tells about the image it decodes, page by page
// and row by row, and the questions it asks before decoding. The plain sinks
// write into a target image; the thumbnail sinks shrink the rows as they come.
// Loaders, the copy of an image into a sink and the thumbnail decoder use it.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/image_properties.h"
#include "imaging/meta_data.h"
#include "imaging/pixel_format.h"
#include "platform/win_types.h"

namespace QV {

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

} // namespace QV

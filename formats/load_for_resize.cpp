#include "formats/load_for_resize.h"

#include "base/exceptions.h"
#include "formats/load_any.h"
#include "imaging/filters/filter_resize.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/reduced_decode.h"

namespace QV {

namespace {

// The plain sink into the image, which also tells the loader the least size
// the resize needs and notes the full size it was asked about.
class ResizeSink final : public IImageStream, public IReducedDecode {
public:
    ResizeSink(Image& target, const CFilterResize& filter) : m_plain(target), m_filter(filter) {}

    // The full size the loader asked about; (0, 0) when it did not ask.
    SIZE GetAskedFullSize() const { return m_asked; }

    SIZE GetLeastDecodedSize(SIZE fullSize) override
    {
        m_asked = fullSize;
        return m_filter.GetLeastSourceSize(fullSize);
    }

    void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder) override
    {
        m_plain.CreatePage(rect, format, rowsInOrder);
    }
    void SetLine(int y, const uint8_t* row) override { m_plain.SetLine(y, row); }
    uint8_t* GetLineBuffer(int y) override { return m_plain.GetLineBuffer(y); }
    void SetPalette(const uint32_t* palette) override { m_plain.SetPalette(palette); }
    void Finish() override { m_plain.Finish(); }
    SIZE GetThumbnailSize() override { return m_plain.GetThumbnailSize(); }
    bool IsThumbnail() override { return m_plain.IsThumbnail(); }
    bool ContinueAfterMetaData() override { return m_plain.ContinueAfterMetaData(); }
    bool WantOriginalStream() override { return m_plain.WantOriginalStream(); }
    void AddPageFlags(uint32_t flags) override { m_plain.AddPageFlags(flags); }
    void AddImageFlags(uint32_t flags) override { m_plain.AddImageFlags(flags); }
    void SetFrameDelay(int delay) override { m_plain.SetFrameDelay(delay); }
    void SetDisposalMethod(int method) override { m_plain.SetDisposalMethod(method); }
    void SetBackgroundColor(COLORREF color) override { m_plain.SetBackgroundColor(color); }
    void SetTransparentColor(COLORREF color) override { m_plain.SetTransparentColor(color); }
    void SetStatistics(const std::wstring& text) override { m_plain.SetStatistics(text); }
    void SetLoaderName(const std::wstring& text) override { m_plain.SetLoaderName(text); }
    void SetProperties(const ImageProperties& properties) override { m_plain.SetProperties(properties); }
    void SetMetaDataFromStream(IStreamIn& stream, int kind) override { m_plain.SetMetaDataFromStream(stream, kind); }
    void SetMetaData(const MetaData& entry) override { m_plain.SetMetaData(entry); }
    void SetDescription(const MetaData& iptc, const MetaData& xmp) override { m_plain.SetDescription(iptc, xmp); }

private:
    // Not the sink that keeps the file: the pixels may no longer be the file's.
    ImageStream<IImageStream, 0> m_plain;
    const CFilterResize& m_filter;
    SIZE m_asked{0, 0};
};

// The image was turned a quarter after it was read at `read` (its sides
// swapped); a square result cannot tell, and counts as not turned.
bool SidesSwapped(SIZE read, SIZE now)
{
    return now.cx != now.cy && read.cx != read.cy && (now.cx > now.cy) != (read.cx > read.cy);
}

} // namespace

bool LoadImageForResize(CLoadAny& loader, const std::wstring& path, const CFilterResize& filter, Image& image,
                        SIZE& fullSize, IStatus& status)
{
    SIZE read{0, 0};
    bool loaded = false;
    {
        ResizeSink sink(image, filter);
        try {
            loaded = loader.LoadFile(path, sink, status);
        } catch (const invalid_file&) {
            loaded = false;
        }
        read = sink.GetAskedFullSize();
    }
    if (!loaded || image.Pages.empty()) {
        image.Free();
        return false;
    }
    // The sink's end turned the image upright when the user asks for that.
    const RECT bounds = image.GetBoundingRect();
    const SIZE now{bounds.right - bounds.left, bounds.bottom - bounds.top};
    if (read.cx <= 0 || read.cy <= 0)
        fullSize = now;  // a loader that asked nothing read the image in full
    else
        fullSize = SidesSwapped(read, now) ? SIZE{read.cy, read.cx} : read;
    return true;
}

} // namespace QV

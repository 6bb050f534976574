#include "formats/load_for_resize.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/exceptions.h"
#include "formats/load_any.h"
#include "imaging/filters/filter_resize.h"
#include "imaging/filters/filter_support.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/image_surface_lock.h"
#include "imaging/reduced_decode.h"
#include "imaging/row_resampler.h"

namespace QV {

namespace {

// Rows of the band a streamed page is decoded into: a loader decodes up to
// this many rows at once straight into it.
constexpr int kBandRows = 4;

// The plain sink into the image, which also tells the loader the least size
// the resize needs and notes the full size it was asked about. Given a
// `resized` image, it streams the rows of a picture it may (see
// LoadImageResized) through a row resampler into that image instead: the
// picture's rows pass through a band of a few rows, and only what describes
// the picture reaches the target.
class ResizeSink final : public IImageStream, public IReducedDecode {
public:
    ResizeSink(Image& target, const CFilterResize& filter, Image* resized)
        : m_target(target), m_plain(target), m_filter(filter), m_resized(resized)
    {
    }

    // The full size the loader asked about; (0, 0) when it did not ask.
    SIZE GetAskedFullSize() const { return m_asked; }
    // The rows went to the resampler, and all of them came.
    bool IsStreamed() const { return m_resampler.has_value(); }
    bool IsStreamComplete() const { return m_resampler.has_value() && m_resampler->IsComplete(); }
    // The band page, whose colours and flags the streamed page had.
    Page GetBandPage() const { return m_band.Pages.empty() ? Page() : m_band.GetFirstPage(); }

    SIZE GetLeastDecodedSize(SIZE fullSize) override
    {
        m_asked = fullSize;
        return m_filter.GetLeastSourceSize(fullSize);
    }

    void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder) override
    {
        if (m_resampler.has_value())
            throw std::logic_error("a streamed picture has one page");
        if (!MayStream(rect, rowsInOrder)) {
            m_plain.CreatePage(rect, format, rowsInOrder);
            return;
        }
        const SIZE size{rect.right, rect.bottom};
        const SIZE target = m_filter.GetTargetSize(m_asked.cx, m_asked.cy);
        m_bandStream.emplace(m_band);
        m_bandStream->CreatePage(RECT{0, 0, size.cx, std::min(size.cy, kBandRows)}, format, true);
        m_bandLock = CImageLockBase::Create(m_band.GetFirstPage());
        if (m_bandLock.IsNull())
            throw std::bad_alloc();
        m_resampler.emplace(size, target, Method() - 1, *m_resized);
    }
    void SetLine(int y, const uint8_t* row) override
    {
        if (!m_resampler.has_value()) {
            m_plain.SetLine(y, row);
            return;
        }
        if (y != m_nextRow)
            throw std::logic_error("a streamed picture's rows come in order");
        m_bandStream->SetLine(y % kBandRows, row);
        m_resampler->AddRow(*m_bandLock, y % kBandRows);
        ++m_nextRow;
    }
    uint8_t* GetLineBuffer(int y) override
    {
        return m_resampler.has_value() ? m_bandStream->GetLineBuffer(y % kBandRows) : m_plain.GetLineBuffer(y);
    }
    void SetPalette(const uint32_t* palette) override { PageSink().SetPalette(palette); }
    void AddPageFlags(uint32_t flags) override { PageSink().AddPageFlags(flags); }
    void SetFrameDelay(int delay) override { PageSink().SetFrameDelay(delay); }
    void SetDisposalMethod(int method) override { PageSink().SetDisposalMethod(method); }
    void SetBackgroundColor(COLORREF color) override { PageSink().SetBackgroundColor(color); }
    void SetTransparentColor(COLORREF color) override { PageSink().SetTransparentColor(color); }

    void Finish() override { m_plain.Finish(); }
    SIZE GetThumbnailSize() override { return m_plain.GetThumbnailSize(); }
    bool IsThumbnail() override { return m_plain.IsThumbnail(); }
    bool ContinueAfterMetaData() override { return m_plain.ContinueAfterMetaData(); }
    bool WantOriginalStream() override { return m_plain.WantOriginalStream(); }
    void AddImageFlags(uint32_t flags) override { m_plain.AddImageFlags(flags); }
    void SetStatistics(const std::wstring& text) override { m_plain.SetStatistics(text); }
    void SetLoaderName(const std::wstring& text) override { m_plain.SetLoaderName(text); }
    void SetProperties(const ImageProperties& properties) override { m_plain.SetProperties(properties); }
    void SetMetaDataFromStream(IStreamIn& stream, int kind) override { m_plain.SetMetaDataFromStream(stream, kind); }
    void SetMetaData(const MetaData& entry) override { m_plain.SetMetaData(entry); }
    void SetDescription(const MetaData& iptc, const MetaData& xmp) override { m_plain.SetDescription(iptc, xmp); }

private:
    // Page attributes go to the page being written.
    IImageStream& PageSink() { return m_bandStream.has_value() ? static_cast<IImageStream&>(*m_bandStream) : m_plain; }
    int Method() const { return std::clamp(m_filter.Filter, 0, CFilterResize::kMethodCount - 1); }

    // Only a picture that a loader decodes reduced (one page, whose full size
    // it asked about), whose rows come in order, that the filter makes smaller
    // both ways with the resampler, and that is not turned upright once read:
    // its rows are then those the resampler would read from the whole page.
    bool MayStream(const RECT& rect, bool rowsInOrder) const
    {
        if (m_resized == nullptr || !m_target.Pages.empty() || !rowsInOrder || m_asked.cx <= 0 || m_asked.cy <= 0 ||
            Method() == 0 || IsTurnedUprightWhenRead(m_target.Properties))
            return false;
        if (rect.left != 0 || rect.top != 0 || rect.right < 1 || rect.bottom < 1)
            return false;
        const SIZE target = m_filter.GetTargetSize(m_asked.cx, m_asked.cy);
        return target.cx < m_asked.cx && target.cy < m_asked.cy;
    }

    Image& m_target;
    // Not the sink that keeps the file: the pixels may no longer be the file's.
    ImageStream<IImageStream, 0> m_plain;
    const CFilterResize& m_filter;
    Image* m_resized;
    SIZE m_asked{0, 0};
    // The streamed page's band, its sink and its lock, and the resampler.
    Image m_band;
    std::optional<ImageStream<IImageStream, 0>> m_bandStream;
    RefPtr<IImageSurfaceLock> m_bandLock;
    std::optional<RowResampler> m_resampler;
    int m_nextRow = 0;
};

// The image was turned a quarter after it was read at `read` (its sides
// swapped); a square result cannot tell, and counts as not turned.
bool SidesSwapped(SIZE read, SIZE now)
{
    return now.cx != now.cy && read.cx != read.cy && (now.cx > now.cy) != (read.cx > read.cy);
}

ResizeRead Load(CLoadAny& loader, const std::wstring& path, const CFilterResize& filter, Image& image,
                SIZE& fullSize, IStatus& status, bool mayStream)
{
    Image described;
    Image resized;
    SIZE read{0, 0};
    bool loaded = false;
    bool streamed = false;
    bool complete = false;
    Page band;
    {
        ResizeSink sink(described, filter, mayStream ? &resized : nullptr);
        try {
            loaded = loader.LoadFile(path, sink, status);
        } catch (const invalid_file&) {
            loaded = false;
        }
        read = sink.GetAskedFullSize();
        streamed = sink.IsStreamed();
        complete = sink.IsStreamComplete();
        band = sink.GetBandPage();
    }
    image.Free();
    if (streamed) {
        if (!loaded || !complete)
            return ResizeRead::Failed;
        Filters::CopyPageAttributes(band, resized.Pages.front());
        filter.DescribeResult(described, resized);
        image = std::move(resized);
        fullSize = read;
        return ResizeRead::Resized;
    }
    if (!loaded || described.Pages.empty())
        return ResizeRead::Failed;
    image = std::move(described);
    // The sink's end turned the image upright when the user asks for that.
    const RECT bounds = image.GetBoundingRect();
    const SIZE now{bounds.right - bounds.left, bounds.bottom - bounds.top};
    if (read.cx <= 0 || read.cy <= 0)
        fullSize = now;  // a loader that asked nothing read the image in full
    else
        fullSize = SidesSwapped(read, now) ? SIZE{read.cy, read.cx} : read;
    return ResizeRead::AsRead;
}

} // namespace

bool LoadImageForResize(CLoadAny& loader, const std::wstring& path, const CFilterResize& filter, Image& image,
                        SIZE& fullSize, IStatus& status)
{
    return Load(loader, path, filter, image, fullSize, status, false) == ResizeRead::AsRead;
}

ResizeRead LoadImageResized(CLoadAny& loader, const std::wstring& path, const CFilterResize& filter, Image& image,
                            SIZE& fullSize, IStatus& status)
{
    return Load(loader, path, filter, image, fullSize, status, true);
}

} // namespace QV

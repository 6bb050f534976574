#include "imaging/image_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/process_globals.h"
#include "base/referenced.h"
#include "base/status.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/pixel_budget.h"
#include "imaging/reduced_decode.h"

namespace QV {
namespace {

// The lossless transform that brings each EXIF orientation upright; none for
// orientation 1 and for values outside 1-8.
JpegTransform UprightTransform(int orientation)
{
    switch (orientation) {
    case 2:
        return JpegTransformFlipH;
    case 3:
        return JpegTransformRotate180;
    case 4:
        return JpegTransformFlipV;
    case 5:
        return JpegTransformTranspose;
    case 6:
        return JpegTransformRotate90;
    case 7:
        return JpegTransformTransverse;
    case 8:
        return JpegTransformRotate270;
    default:
        return JpegTransformNone;
    }
}

// The sink that receives a lossless turn finishes by applying the orientation
// of what it received; the outer call sets that, so the inner one must not turn
// again (a rewritten file whose EXIF still named a turn would loop).
thread_local bool t_applyingOrientation = false;

// Turns the pixels of every page upright by the orientation; false for
// orientation 1 and values outside 1-8. The kept files stay behind: they no
// longer describe the pixels.
bool TurnPixelsUpright(const Image& source, int orientation, Image& turned)
{
    Image quarter;
    switch (orientation) {
    case 2:
        Image::MirrorLR(source, turned);
        break;
    case 3:
        return Image::Rotate180(source, turned, g_NullStatus);
    case 4:
        Image::MirrorTB(source, turned);
        break;
    case 5:  // the transpose: a clockwise turn, then mirrored left to right
    case 7:  // the transverse: a clockwise turn, then mirrored top to bottom
        if (!Image::RotateRight(source, quarter, g_NullStatus))
            return false;
        (orientation == 5 ? Image::MirrorLR : Image::MirrorTB)(quarter, turned);
        break;
    case 6:
        return Image::RotateRight(source, turned, g_NullStatus);
    case 8:
        return Image::RotateLeft(source, turned, g_NullStatus);
    default:
        return false;
    }
    source.CopyExtraInfo(turned);
    return true;
}

} // namespace

SIZE LeastSizeWithinBudget(SIZE fullSize, int64_t budget)
{
    SIZE least = fullSize;
    for (int halvings = 0; halvings < 3 && least.cx > 0 && least.cy > 0 &&
                           static_cast<int64_t>(least.cy) > budget / least.cx;
         ++halvings)
        least = SIZE{(least.cx + 1) / 2, (least.cy + 1) / 2};
    return least;
}

bool IsTurnedUprightWhenRead(const ImageProperties& properties)
{
    // Sinks finish on worker threads while the user may change the setting.
    return g_Application.SettingValue(&ApplicationSettings::ExifAutoRotate) &&
           UprightTransform(properties.Orientation) != JpegTransformNone;
}

void Image::ApplyOrientation()
{
    if (!IsTurnedUprightWhenRead(Properties) || t_applyingOrientation)
        return;
    t_applyingOrientation = true;
    const ScopeFlag applying(&t_applyingOrientation);

    Image turned;
    bool done = false;
    bool lossless = false;
    const JpegTransform code = UprightTransform(Properties.Orientation);
    if (HasMetaData(MetaDataJpegFile)) {
        // A JPEG-backed image is turned on its coefficients only when the
        // turn is perfect: trimming the partial edge blocks would cut pixels
        // off a picture the user only asked to see. Otherwise its pixels are
        // turned, and the kept file, which no longer matches them, goes.
        const LosslessJpegTransformer transform = GetLosslessJpegTransformer();
        if (transform != nullptr) {
            // The turned file's EXIF block is written from the image it is
            // given: upright, so that its orientation says 1.
            Image upright = *this;
            upright.Properties.Orientation = 1;
            // As large as the picture being turned: a panorama shown reduced
            // comes turned, and reduced the same, with its whole file turned.
            FittingImageStream sink(turned);
            done = transform(upright, static_cast<JpegTransform>(code | JpegTransformPerfect), sink, g_NullStatus);
            lossless = done && !turned.Pages.empty();
        }
    }
    if (!lossless) {
        turned = Image();
        done = TurnPixelsUpright(*this, Properties.Orientation, turned);
    }
    if (!done || turned.Pages.empty())
        return;
    if (!lossless) {
        // The pixel turn carries the texts and metadata but not what an image
        // alone holds: its flags and the two extra texts.
        turned.Flags = Flags;
        turned.ExtraText1 = ExtraText1;
        turned.ExtraText2 = ExtraText2;
    }
    turned.Properties.Orientation = 1;
    *this = turned;
}

uint32_t ImageFlagOfMetaData(int kind)
{
    switch (kind) {
    case MetaDataExif:
        return ImageFlagExif;
    case MetaDataIptc:
        return ImageFlagIptc;
    case MetaDataXmp:
        return ImageFlagXmp;
    case MetaDataIcc:
        return ImageFlagIcc;
    default:
        return 0;
    }
}

template <typename Interface, int Instance>
ImageStream<Interface, Instance>::~ImageStream()
{
    try {
        m_target.ApplyOrientation();
    } catch (const std::bad_alloc&) {
        // No memory for the turned copy: the image stays as it was read, with
        // its orientation, as after a failed turn.
    }
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::CreatePage(const RECT& rect, PixelFormat format, bool)
{
    CheckPixelBudget(int64_t{rect.right} - rect.left, int64_t{rect.bottom} - rect.top, kMostImagePixels);
    // The frames of an animation are shown composed, each on the union of
    // their places: their count times that canvas is checked before each
    // frame is made, however small the frames themselves.
    if (m_target.Pages.empty()) {
        m_canvas = rect;
    } else {
        const RECT before = m_page.IsNull() ? m_target.GetBoundingRect() : m_canvas;
        m_canvas = RECT{std::min(before.left, rect.left), std::min(before.top, rect.top),
                        std::max(before.right, rect.right), std::max(before.bottom, rect.bottom)};
    }
    if ((m_target.Flags & ImageFlagAnimated) != 0)
        CheckAnimationBudget(int64_t{m_canvas.right} - m_canvas.left, int64_t{m_canvas.bottom} - m_canvas.top,
                             static_cast<int64_t>(m_target.Pages.size()) + 1, kMostImagePixels);
    m_page = m_target.CreatePage(rect, format);
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetLine(int y, const uint8_t* row)
{
    if (m_page.IsNull() || y < 0 || y >= m_page.GetHeight())
        return;
    uint8_t* target = m_page.GetRow(y);
    // A row decoded in place (GetLineBuffer) is there already.
    if (target != row)
        std::memcpy(target, row, static_cast<std::size_t>(m_page.GetStride()));
}

template <typename Interface, int Instance>
uint8_t* ImageStream<Interface, Instance>::GetLineBuffer(int y)
{
    if (m_page.IsNull() || y < 0 || y >= m_page.GetHeight())
        return nullptr;
    return m_page.GetRow(y);
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetPalette(const uint32_t* palette)
{
    if (!m_page.IsNull())
        std::memcpy(m_page.GetPalette(), palette, 4 * static_cast<std::size_t>(m_page.GetPaletteSize()));
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::Finish()
{
    m_target.ApplyOrientation();
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::AddPageFlags(uint32_t flags)
{
    if (!m_page.IsNull())
        m_page->Flags |= flags;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::AddImageFlags(uint32_t flags)
{
    m_target.Flags |= flags;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetFrameDelay(int delay)
{
    if (m_page.IsNull())
        return;
    m_page->FrameDelay = static_cast<uint32_t>(delay);
    m_page->Flags |= PageFlagFrameDelay;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetDisposalMethod(int method)
{
    if (m_page.IsNull())
        return;
    m_page->Flags = (m_page->Flags & ~PageFlagDisposalMask) |
                    ((static_cast<uint32_t>(method) << PageFlagDisposalShift) & PageFlagDisposalMask);
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetBackgroundColor(COLORREF color)
{
    if (m_page.IsNull())
        return;
    m_page->BackgroundColor = color;
    m_page->Flags |= PageFlagBackgroundColor;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetTransparentColor(COLORREF color)
{
    if (m_page.IsNull())
        return;
    m_page->TransparentColor = color;
    m_page->Flags |= PageFlagTransparentColor;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetStatistics(const std::wstring& text)
{
    m_target.Statistics = text;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetLoaderName(const std::wstring& text)
{
    m_target.LoaderName = text;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetProperties(const ImageProperties& properties)
{
    m_target.Properties = properties;
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetMetaDataFromStream(IStreamIn& stream, int kind)
{
    m_target.SetMetaDataFromStream(stream, kind);
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetMetaData(const MetaData& entry)
{
    if (entry.Data.IsEmpty())
        return;
    this->AddImageFlags(ImageFlagOfMetaData(entry.Kind));
    m_target.SetMetaData(entry);
}

template <typename Interface, int Instance>
void ImageStream<Interface, Instance>::SetDescription(const MetaData& iptc, const MetaData& xmp)
{
    if (const ImageDescriptionReader read = GetImageDescriptionReader()) {
        ImageDescriptionTexts texts = read(iptc, xmp);
        m_target.Title = std::move(texts.Headline);
        m_target.Tags = std::move(texts.Keywords);
        m_target.Description = std::move(texts.Description);
        m_target.Flickr = std::move(texts.FlickrId);
        m_target.ObjectName = std::move(texts.Title);
    }
    this->SetMetaData(iptc);
    this->SetMetaData(xmp);
}

template class ImageStream<IImageStream, 0>;
template class ImageStream<IImageStream, 1>;
template class ImageStream<IFittingImageStream, 1>;

} // namespace QV

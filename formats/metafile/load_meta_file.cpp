/*
 * Turns metafile bytes into a rendered page: the stream is loaded whole, the kind of metafile
 * decides how the pixel size is found, and the sink gets its texts before the drawing is played
 * onto a render surface and copied out. The kind test comes first because it also checks the
 * records and the header fields that the later steps rely on. Enhanced and placeable drawings are
 * measured in hundredths of a millimetre and scaled by the screen's resolution, so the same bytes
 * can give different sizes on different screens.
 */
#include "formats/metafile/load_meta_file.h"

#include <algorithm>
#include <limits>

#include "base/blob.h"
#include "formats/metafile/metafile_records.h"
#include "imaging/render.h"
#include "platform/device_caps.h"
#include "platform/format.h"

namespace {

// String ids of the statistics.
constexpr UINT kStringEnhancedStatistics = 447;   // "%dx%d Enhanced metafile"
constexpr UINT kStringPlaceableStatistics = 448;  // "%dx%d Aldus Placeable Metafile"

constexpr int kHundredthsOfMillimetrePerInch = 2540;

// a × b / c in 64 bits, rounded as MulDiv rounds (halves away from zero),
// limited to what an int holds: a frame may span the whole 32-bit range.
int MulDivWide(int64_t a, int64_t b, int64_t c)
{
    const int64_t product = a * b;
    const int64_t half = c / 2;
    // Adding half the divisor away from zero makes the truncating division round, for a positive
    // c: 7 × 1 / 2 gives (7 + 1) / 2 = 4, and -7 × 1 / 2 gives (-7 - 1) / 2 = -4.
    const int64_t quotient = (product < 0 ? product - half : product + half) / c;
    return static_cast<int>(std::clamp<int64_t>(quotient, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Plays the metafile onto a white surface of the size and delivers it as the
// image's page; false when the surface or the page cannot be made.
template <typename Draw>
bool DrawIntoSink(int width, int height, QV::IImageStream& sink, QV::IStatus& status, Draw draw)
{
    if (status.IsCancelled()) {
        ReportCancelled(status);
        return false;
    }
    QV::CRender render;
    if (!render.Create(RECT{0, 0, width, height}, nullptr))
        return false;
    // The drawing reports no result, so a picture that the player cannot convert still goes on to
    // be delivered as a page.
    draw(render);
    QV::Image image;
    if (!render.CopyToImage(image))
        return false;
    return CopyImageToSink(image, sink, status);
}

QV::ImageProperties MetaFileProperties(int width, int height)
{
    QV::ImageProperties properties;  // 2834 pels per metre, 8 bits, upright
    properties.OriginalImageSize = SIZE{width, height};
    return properties;
}

} // namespace

bool CLoadMetaFile::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    QV::Blob blob;
    if (!blob.Load(stream))
        return false;
    return PlayMetaFileBytes(std::span<const uint8_t>(blob.Data(), blob.Size()), sink, status);
}

bool CLoadMetaFile::PlayMetaFileBytes(std::span<const uint8_t> bytes, QV::IImageStream& sink, QV::IStatus& status)
{
    const QV::Platform::DeviceCaps screen = QV::Platform::GetScreenDeviceCaps();
    switch (QV::GetMetaFileKind(bytes)) {
    case QV::MetaFileKind::Enhanced: {
        // The optional holds a value here: the kind is Enhanced only for bytes that are long
        // enough and carry the signature.
        const RECT frame = QV::ReadEnhancedMetaFileHeader(bytes)->Frame;
        // With 1920 pixels over 480 mm, a frame 21000 units wide gives 21000 × 1920 / 48000 = 840
        // pixels. Each axis is limited by itself, so 4000 × 1000 would become 2000 × 1000.
        const int width = std::min(MulDivWide(int64_t{frame.right} - frame.left, screen.HorzRes,
                                              int64_t{screen.HorzSize} * 100),
                                   kMaxDrawingSize);
        const int height = std::min(MulDivWide(int64_t{frame.bottom} - frame.top, screen.VertRes,
                                               int64_t{screen.VertSize} * 100),
                                    kMaxDrawingSize);
        // An empty frame, or one whose edges are swapped, ends here before the sink has been told
        // anything.
        if (width <= 0 || height <= 0)
            return false;
        sink.SetStatistics(QV::Platform::FormatString(LoadFormatString(kStringEnhancedStatistics), width, height));
        sink.SetLoaderName(kFormat.Key);
        sink.SetProperties(MetaFileProperties(width, height));
        return DrawIntoSink(width, height, sink, status, [&](QV::CRender& render) { render.DrawEnhMetaFile(bytes); });
    }
    case QV::MetaFileKind::Placeable: {
        // GetMetaFileKind has already read this header and refused a zero UnitsPerInch, which the
        // two divisions below depend on.
        const QV::PlaceableMetaFileHeader header = *QV::ReadPlaceableHeader(bytes);
        // The bounding box in hundredths of a millimetre, then in the screen's pixels.
        const int x = MulDiv(header.Right - header.Left, kHundredthsOfMillimetrePerInch, header.UnitsPerInch);
        const int y = MulDiv(header.Bottom - header.Top, kHundredthsOfMillimetrePerInch, header.UnitsPerInch);
        // A box of 1440 units at 1440 per inch has x = 2540; with 1920 pixels over 480 mm that is
        // 101.6, rounded to 102 pixels.
        const int width = MulDivWide(x, screen.HorzRes, int64_t{screen.HorzSize} * 100);
        const int height = MulDivWide(y, screen.VertRes, int64_t{screen.VertSize} * 100);
        if (width <= 0 || height <= 0)
            return false;
        sink.SetStatistics(QV::Platform::FormatString(LoadFormatString(kStringPlaceableStatistics), width, height));
        sink.SetLoaderName(kFormat.Key);
        sink.SetProperties(MetaFileProperties(width, height));
        return DrawIntoSink(std::min(width, kMaxDrawingSize), std::min(height, kMaxDrawingSize), sink, status,
                            [&](QV::CRender& render) {
                                // The records start after the placeable header. CMetaFilePlayer
                                // uses an extent given to it only where the records set no usable
                                // window extent.
                                render.DrawMetaFile(bytes.subspan(QV::kPlaceableHeaderSize), x, y);
                            });
    }
    case QV::MetaFileKind::Windows:
        sink.SetStatistics(GetTitle());
        sink.SetLoaderName(kFormat.Key);
        return DrawIntoSink(kPlainDrawingSize.cx, kPlainDrawingSize.cy, sink, status, [&](QV::CRender& render) {
            render.DrawMetaFile(bytes, kPlainDrawingSize.cx, kPlainDrawingSize.cy);
        });
    case QV::MetaFileKind::None:
        break;
    }
    return false;
}

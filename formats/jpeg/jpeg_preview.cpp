#include "formats/jpeg/jpeg_preview.h"

#include <algorithm>

#include "formats/jpeg/load_jpg.h"
#include "imaging/image_stream_thumbnail.h"
#include "imaging/meta_data.h"

namespace QV {
namespace {

bool IsLargerThan(const Image& image, SIZE box)
{
    const RECT bounds = image.GetBoundingRect();
    return bounds.right - bounds.left > box.cx || bounds.bottom - bounds.top > box.cy;
}

Image Reduce(const Image& image, SIZE box)
{
    Image reduced;
    {
        ImageStreamThumbnail<ThumbnailFine> sink(reduced, box.cx, box.cy);
        Image::CopyToStream(sink, image);
    }
    return reduced;
}

} // namespace

Image MakeJpegPreviewSource(const Image& image, SIZE box)
{
    if (IsLargerThan(image, box))
        return Reduce(image, box);
    Image copy = image;
    std::erase_if(copy.MetaData, [](const MetaData& entry) { return entry.Kind == MetaDataJpegFile; });
    return copy;
}

bool RenderJpegPreview(CLoadJpg& loader, const Image& copy, SIZE box, IStatus& status, Image& result)
{
    Image decoded;
    if (!loader.RoundTrip(copy, decoded, status))
        return false;
    result = IsLargerThan(decoded, box) ? Reduce(decoded, box) : decoded;
    return true;
}

} // namespace QV

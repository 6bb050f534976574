/*
 * Shrinks an image before the loader's encode and decode round trip, then fits the decoded picture
 * to the same box.
 */
#include "formats/jpeg/jpeg_preview.h"

#include "formats/jpeg/load_jpg.h"
#include "imaging/meta_data.h"
#include "imaging/preview_thread.h"

namespace QV {
Image MakeJpegPreviewSource(const Image& image, SIZE box)
{
    Image copy = CPreviewThreadBase::ShrinkToFit(image, box);
    std::erase_if(copy.MetaData, [](const MetaData& entry) { return entry.Kind == MetaDataJpegFile; });
    return copy;
}

bool RenderJpegPreview(CLoadJpg& loader, const Image& copy, SIZE box, IStatus& status, Image& result)
{
    // Decoding into a local keeps the caller's result intact on failure.
    Image decoded;
    if (!loader.RoundTrip(copy, decoded, status))
        return false;
    result = CPreviewThreadBase::ShrinkToFit(decoded, box);
    return true;
}

} // namespace QV

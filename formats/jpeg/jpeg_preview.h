// What the JPEG options page previews: the image as it would look once saved
// with the loader's current options and read back, at the size of the
// preview (so the preview shows the compression at that size, not at the
// saved image's). Run by the page's preview worker.
#pragma once

#include "base/status.h"
#include "imaging/image.h"
#include "platform/win_types.h"

class CLoadJpg;

namespace QV {

// The copy the preview encodes: reduced into the box (aspect ratio kept) when
// the image is wider or taller, else a copy sharing the pages. Either way
// without the kept JPEG file, which the writer would otherwise re-write
// without loss, so that every quality would look alike.
Image MakeJpegPreviewSource(const Image& image, SIZE box);

// Encodes the copy with the loader's options and decodes it again, with the
// status as the worker (which cancels); on success the result, reduced into
// the box when still larger. False, the result untouched, when either step
// failed or was cancelled (the error text went to the status).
bool RenderJpegPreview(CLoadJpg& loader, const Image& copy, SIZE box, IStatus& status, Image& result);

} // namespace QV

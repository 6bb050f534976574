// Reading an image file to resize it: a JPEG decodes reduced by its DCT scaling
// (1/2, 1/4 or 1/8) down to the smallest size that still reaches the resize
// filter's target, so that a large photograph is not decoded in full only to
// be scaled down; the filter's method scales on from there to the same target
// size as from the full image. Other formats read in full.
#pragma once

#include <string>

#include "platform/win_types.h"

class CFilterResize;
class CLoadAny;

namespace QV {

class IStatus;
class Image;

// Reads `path` into `image` for `filter`, and the image's full size (turned as
// the image was turned upright) into `fullSize`, for
// CFilterResize::Apply(image, fullSize, ...). False, with the image emptied,
// when the file cannot be opened, read or gives no page.
bool LoadImageForResize(CLoadAny& loader, const std::wstring& path, const CFilterResize& filter, Image& image,
                        SIZE& fullSize, IStatus& status);

// What LoadImageResized handed back in its image.
enum class ResizeRead {
    Failed,   // the file could not be opened or read, or gave no page; the image is empty
    AsRead,   // the picture as LoadImageForResize reads it, for CFilterResize::Apply(image, fullSize, ...)
    Resized,  // already the filter's result, the same as Apply gives from what LoadImageForResize reads
};

// As LoadImageForResize, except that a picture the filter makes smaller both
// ways, which a loader decodes reduced and which is not turned upright after
// the read, is resampled row by row as it is decoded, by one of the
// resampler's kernels: neither the decoded picture nor the resampler's
// intermediate image ever exists whole.
ResizeRead LoadImageResized(CLoadAny& loader, const std::wstring& path, const CFilterResize& filter, Image& image,
                            SIZE& fullSize, IStatus& status);

} // namespace QV

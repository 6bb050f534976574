// Services of the format library that the image sinks and filters call up to:
// the lossless turn and crop of a kept JPEG file and the reader of an image's
// IPTC and XMP description. The format library installs them at start-up, before any
// loader runs; until then the sinks do without them (nothing is turned
// losslessly, no description texts are read).
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV {

class IImageStream;
class IStatus;
class Image;
struct MetaData;

// Lossless JPEG transformations by their codes.
enum JpegTransform : int {
    JpegTransformNone = 0,
    JpegTransformFlipH = 1,       // mirror left-right
    JpegTransformFlipV = 2,       // mirror top-bottom
    JpegTransformTranspose = 3,
    JpegTransformTransverse = 4,
    JpegTransformRotate90 = 5,    // clockwise
    JpegTransformRotate180 = 6,
    JpegTransformRotate270 = 7,   // clockwise (90 anticlockwise)
    // Or'ed into a code: the transform fails rather than trim the partial
    // blocks at the right and bottom edges that cannot move, so a turn made
    // only to show the image upright never loses pixels.
    JpegTransformPerfect = 0x100,
};

// Transforms the image's kept JPEG file (metadata kind 7) by the code, without
// recompressing, and decodes the result into the sink. True when that
// succeeded; errors go to the status as texts and give false.
using LosslessJpegTransformer = bool (*)(const Image& image, JpegTransform code, IImageStream& sink,
                                         IStatus& status);

// Crops the image's kept JPEG file to the rectangle (image coordinates, already
// within the image) on whole coefficient blocks, without recompressing, and
// decodes the result into the sink. True when that succeeded; errors go to
// the status as texts and give false.
using LosslessJpegCropper = bool (*)(const Image& image, const RECT& rect, IImageStream& sink, IStatus& status);

// What the description of an image says.
struct ImageDescriptionTexts {
    std::wstring Headline;
    std::wstring Keywords;  // joined with "; "
    std::wstring Description;
    std::wstring FlickrId;
    std::wstring Title;  // the object name
};

// Reads the description from an image's IPTC and XMP entries (either may be
// without data).
using ImageDescriptionReader = ImageDescriptionTexts (*)(const MetaData& iptc, const MetaData& xmp);

// Null removes a service. Safe to read from any thread once installed.
void InstallLosslessJpegTransformer(LosslessJpegTransformer transformer);
LosslessJpegTransformer GetLosslessJpegTransformer();
void InstallLosslessJpegCropper(LosslessJpegCropper cropper);
LosslessJpegCropper GetLosslessJpegCropper();
void InstallImageDescriptionReader(ImageDescriptionReader reader);
ImageDescriptionReader GetImageDescriptionReader();

} // namespace QV

// Lossless JPEG transformations: an image that still carries the JPEG file it
// was read from (metadata kind 7) is turned, mirrored or cropped on that file's
// DCT coefficients instead of its pixels, so nothing is recompressed. The
// result is decoded again into a sink, which keeps the new file in turn, so
// operations chain without loss; or, when a JPEG-backed image is saved, the
// kept file goes straight to the output with the image's metadata. The
// automatic rotation by EXIF orientation, the crop and rotate filters and the
// JPEG writer reach these through the seams that InstallFormatServices fills.
#pragma once

#include "base/status.h"
#include "base/stream.h"
#include "formats/jpeg/load_jpg.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "platform/win_types.h"

// One lossless operation: a JPEG loader with its initial settings (so the
// result is sequential with the library's standard Huffman tables), set up for
// one transformation, and where its result goes. Made on the stack as
// QV::ScopeObj<CJpegTransformScope>, run with QV::TransformJpeg, then asked
// whether it succeeded.
class CJpegTransformScope : public CLoadJpg {
public:
    // Turns or mirrors by the code; the new file is decoded into the sink.
    CJpegTransformScope(QV::JpegTransform code, QV::IImageStream& sink, const QV::Image& image,
                        QV::IStatus& status);
    // Crops to the rectangle (image coordinates; callers pass it already
    // intersected with the image); the new file is decoded into the sink.
    CJpegTransformScope(int left, int top, int right, int bottom, QV::IImageStream& sink, const QV::Image& image,
                        QV::IStatus& status);
    // Re-writes the kept file into the output with the image's metadata.
    CJpegTransformScope(QV::IStreamOut& output, const QV::Image& image, QV::IStatus& status);

    // Transforms one metadata entry when it is the kept JPEG file; any other
    // kind is passed over. A standard exception on the way goes to the status
    // as its item error. Always true, so that a pass goes on.
    bool TransformEntry(const QV::MetaData& entry);

    // True once the image's kept file was transformed and, with a sink, decoded
    // into it.
    bool Succeeded() const { return m_succeeded; }

private:
    void TransformKept(const QV::Blob& jpeg);

    QV::IImageStream* m_sink = nullptr;
    // A copy sharing the source's pages and blobs: its metadata and resolution
    // go into the new file.
    QV::Image m_image;
    QV::IStatus& m_status;
    QV::IStreamOut* m_output = nullptr;
    bool m_succeeded = false;
};

namespace QV {

// Hands every metadata entry of the image, in list order, to the scope; only
// the kept JPEG file does anything. The caller then reads the scope's
// Succeeded.
void TransformJpeg(const Image& image, CJpegTransformScope& scope);

// The seams' services (imaging/format_services.h and load_jpg.h): the turn or
// mirror, the crop and the re-write of a JPEG-backed image's kept file, each
// true when it succeeded; errors are on the status.
bool TransformKeptJpeg(const Image& image, JpegTransform code, IImageStream& sink, IStatus& status);
bool CropKeptJpeg(const Image& image, const RECT& rect, IImageStream& sink, IStatus& status);
bool RewriteKeptJpeg(IStreamOut& output, const Image& image, IStatus& status);

} // namespace QV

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

class CPropertyServerIPTC;

namespace QV {

// Edits the descriptive texts of a file being transformed (its IPTC records
// and XMP packet, read together into one server).
class IJpegMetadataEditor {
public:
    virtual void EditMetadata(CPropertyServerIPTC& server) = 0;

protected:
    ~IJpegMetadataEditor() = default;
};

// How a whole JPEG file is rewritten without recompression: its own segments
// stay (unlike a kept file's, whose image entries replace them).
struct JpegFileTransform {
    JpegTransform Code = JpegTransformNone;
    bool Trim = true;        // drop the edge blocks that cannot be transformed
    // Keep only the luminance of a three-component YCbCr file (a grey one
    // stays as it is); any other file fails, saying why, and is left alone.
    bool Greyscale = false;
    bool Progressive = false;
    bool Optimize = false;   // Huffman tables made for the file
    bool Arithmetic = false; // arithmetic coding instead of Huffman's
    // Null: every comment and application segment is written again in its
    // place. Else the IPTC and XMP segments are taken out, read into one
    // server, edited, and written after the other segments (IPTC, then XMP).
    IJpegMetadataEditor* Editor = nullptr;
};

} // namespace QV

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
    // Re-writes whole files into the output as `how` says (TransformFile).
    CJpegTransformScope(QV::IStreamOut& output, const QV::JpegFileTransform& how, QV::IStatus& status);

    // Transforms one metadata entry when it is the kept JPEG file; any other
    // kind is passed over. A standard exception on the way goes to the status
    // as its item error. Always true, so that a pass goes on.
    bool TransformEntry(const QV::MetaData& entry);

    // Transforms the JPEG file read from the input's position into the
    // output. Progress goes to the status per row of blocks written, and a
    // cancel seen before a row stops the transformation ("Canceled!"); once
    // the last row is through, the file is finished whatever the status says
    // later. True when the whole new file was written; otherwise the output
    // holds no whole file and the status has the library's message.
    bool TransformFile(QV::IStreamIn& input);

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
    const QV::JpegFileTransform* m_how = nullptr;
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

// A whole JPEG file from the input into the output through a scope (above).
// `damage`, when given, receives the library's warning when the source was
// damaged and the new file was written all the same, its unreadable rows
// grey; empty otherwise.
bool TransformJpegFile(IStreamIn& input, IStreamOut& output, const JpegFileTransform& how, IStatus& status,
                       std::string* damage = nullptr);

} // namespace QV

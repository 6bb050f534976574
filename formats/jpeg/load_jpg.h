// Reads and writes JFIF and EXIF JPEG files over libjpeg. A read delivers the
// pixels (reduced by the library's DCT scaling for thumbnail sinks), the
// metadata segments, the resolution and a one-line account of the file, and
// keeps the whole file when the sink asks for it; a write encodes the first
// page of an image with the image's metadata. Chosen by CLoadAny through the
// format registry. The lossless transformations (jpeg_transform.h) run on the
// same object: TransformLossless turns, mirrors or crops a JPEG stream on its
// coefficients as the transformation members say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"
#include "formats/jpeg/jpeg_library.h"

class CLoadJpg;

namespace QV {

struct JpegFileTransform;  // jpeg_transform.h

// Files wider or taller than this are refused before any row is decoded.
constexpr int kJpegMaxDimension = 32767;

// Re-writes the kept file of a JPEG-backed image (metadata kind 7) into the
// stream without recompressing it, with the image's own metadata segments.
// True when that succeeded; otherwise the error text is on the status.
using KeptJpegRewriter = bool (*)(IStreamOut& stream, const Image& image, IStatus& status);
// The lossless transformations install it; until then a JPEG-backed image is
// encoded from its pixels like any other. Null removes it.
void InstallKeptJpegRewriter(KeptJpegRewriter rewriter);

// Shows the JPEG options page over the loader (whose settings it edits) with
// a preview of the image; true when the user confirmed.
using JpegOptionsPage = bool (*)(CLoadJpg& loader, const Image& preview);
// The dialog library installs it; until then there is no page to confirm.
void InstallJpegOptionsPage(JpegOptionsPage page);

} // namespace QV

class CLoadJpg : public CLoad<CLoadJpg> {
public:
    static constexpr const FormatRow& kFormat = kJpegFormat;

    // Throws std::runtime_error with the library's message (out of memory)
    // when the codec objects cannot be made.
    CLoadJpg();
    ~CLoadJpg() override;
    CLoadJpg(const CLoadJpg&) = delete;
    CLoadJpg& operator=(const CLoadJpg&) = delete;

    // "Quality" (integer), "Progressive", "Arithmetic" and "Optimize"
    // (booleans), in that order; a missing value keeps its setting.
    void ReadSettings(QV::IPropertyArchive* archive) override;
    void WriteSettings(QV::IPropertyArchive* archive) override;

    // Decodes from the stream's position: false, with nothing read, for bytes
    // that do not start as a JPEG (another format's, for the front end to
    // try). A JPEG the library cannot start to decode throws
    // QV::invalid_file with the library's message ("JPEG: ..."). One whose
    // data is cut short or breaks off once its rows have begun gives the page
    // with the rows read before (the rest grey or black) and statistics that
    // say it is damaged (DamagedStatistics). A cancel gives false with
    // "Canceled!". The name is not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink,
              QV::IStatus& status) override;
    // The EXIF date of the segments before the image data, which Read reads
    // up to there and no further.
    QV::MetaDataDate ReadDateTaken(QV::IStreamIn& stream, FILETIME& taken) override;
    // A grey or YCbCr file's sampling and quantisation tables, which Write
    // then takes for WriteAs; a CMYK file's tables do not fit its encoder.
    std::optional<QV::SourceEncoding> ReadEncoding(QV::IStreamIn& stream) override;
    // Encodes the first page, or re-writes the kept file of a JPEG-backed
    // image. False for an image without a page it can encode; a failed write
    // throws std::runtime_error with the library's message; a cancel gives
    // false with "Canceled!".
    bool Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image,
               QV::IStatus& status) override;
    bool ShowOptionsDialog(const QV::Image& preview) override;

    // Transforms the JPEG stream from the input's position to its end into the
    // output without recompressing it, as the transformation members say: the
    // coefficients turned or mirrored by the transform code (partial blocks at
    // the edges that cannot move are trimmed, except for code 0), or cropped to
    // the rectangle (its left and top moved back to the block grid). None of
    // the source's own segments is carried: after the codec's JFIF or Adobe
    // header come the image's metadata entries, the EXIF block with the new
    // width and height; when the image has pages, its resolution becomes the
    // JFIF density. The result is sequential with the library's standard
    // Huffman tables unless Progressive is set. Every failure (the library's
    // message for a damaged stream, a refused crop, a failed write) goes to
    // the status as its item error and gives false, and so does a cancel.
    bool TransformLossless(QV::IStreamOut& output, QV::IStreamIn& input, const QV::Image& image,
                           QV::IStatus& status);
    // The same over a stream already in memory.
    bool TransformLossless(QV::IStreamOut& output, std::span<const uint8_t> input, const QV::Image& image,
                           QV::IStatus& status);
    // A whole file as `how` says: its own segments stay, optionally edited
    // (JpegFileTransform), the JFIF density is the file's, and the result is
    // optimised or arithmetic-coded when asked. Failures as above; a cancel
    // stops it only before the last row of blocks is through.
    bool TransformFile(QV::IStreamOut& output, QV::IStreamIn& input, const QV::JpegFileTransform& how,
                       QV::IStatus& status);
    // After a transformation that succeeded: the library's warning when its
    // source was damaged (the new file is whole, what could not be read of
    // the source grey); empty for a sound one.
    const std::string& TransformDamage() const { return m_transformDamage; }

    // The encoder's settings; the options page edits them directly.
    int Quality = 75;  // used clamped to 0..100
    bool Progressive = false;
    // Optimised Huffman tables and arithmetic coding: kept with the settings
    // and applied by the lossless re-encode only.
    bool Optimize = false;
    bool Arithmetic = false;

protected:
    // libjpeg's objects, sharing one error manager whose exit throws
    // std::runtime_error with the library's message. After a failure the
    // object in use is reset with jpeg_abort, so the loader serves again.
    struct Decompressor {
        explicit Decompressor(jpeg_error_mgr& error, void* client);
        ~Decompressor();
        jpeg_decompress_struct info;
    };
    struct Compressor {
        explicit Compressor(jpeg_error_mgr& error, void* client);
        ~Compressor();
        jpeg_compress_struct info;
    };

    jpeg_error_mgr m_error;
    // The library's first warning of a decode (a file cut short, damaged
    // data): the decode goes on, and the image's statistics say so.
    std::string m_firstWarning;
    static void KeepWarning(j_common_ptr codec);
    Decompressor m_decompressor;
    Compressor m_compressor;

    // What TransformLossless does; the transformation scopes set them.
    int m_transform = 0;  // a QV::JpegTransform code
    bool m_crop = false;
    RECT m_cropRect{};  // left, top, right, bottom, when m_crop is set

private:
    // A whole file's transformation (TransformFile) when set, else a kept one's.
    const QV::JpegFileTransform* m_file = nullptr;
    std::string m_transformDamage;

    // Transform with its failures on the status; false after one.
    bool RunTransform(QV::IStreamOut& output, std::span<const uint8_t> input, const QV::Image& image,
                      QV::IStatus& status);
    void Transform(QV::IStreamOut& output, std::span<const uint8_t> input, const QV::Image& image,
                   QV::IStatus& status);
    bool Decode(QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status);
    bool DeliverPixels(QV::IImageStream& sink, QV::IStatus& status);
    bool Encode(QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status);
};

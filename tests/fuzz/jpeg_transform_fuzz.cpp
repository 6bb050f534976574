// Fuzzes the lossless JPEG transformations: the input is the kept file of a
// JPEG-backed image, turned or mirrored by a code taken from its length (crops
// for codes past 7) and decoded into a plain sink, then re-written as saving
// would. The library's transformer parses the file; ours reads the header of
// what it made and sets the image's segments into it. Every failure must be a
// false result, never an exception or a fault.
#include <cstddef>
#include <cstdint>

#include "base/blob.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/jpeg/jpeg_transform.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    QV::Image image;
    image.Create(16, 16, QV::PixelFormat24);
    const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    image.SetMetaData(QV::MetaData(sizeof exif, QV::MetaDataExif, exif));
    image.SetMetaData(QV::MetaData(size, QV::MetaDataJpegFile, data));

    QV::Image result;
    {
        QV::ImageStream<QV::IImageStream, 0> sink(result);
        const int code = static_cast<int>(size % 10);
        if (code <= 7)
            QV::TransformKeptJpeg(image, static_cast<QV::JpegTransform>(code), sink, QV::g_NullStatus);
        else
            QV::CropKeptJpeg(image, RECT{code, 3, 40, 40}, sink, QV::g_NullStatus);
    }
    QV::Blob saved;
    QV::StreamBlob stream(&saved);
    QV::RewriteKeptJpeg(stream, image, QV::g_NullStatus);
    return 0;
}

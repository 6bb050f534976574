// Fuzzes the TIFF reader: any bytes must give pages or a clean failure,
// without reading or writing outside a buffer, and a file it reads must write
// back.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/exceptions.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/tiff/load_tiff.h"
#include "fuzz/checking_sink.h"
#include "imaging/image.h"
#include "platform/xmp_toolkit.h"

// A plain sink hands the XMP it is given to the toolkit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QV::Platform::InitialiseXmpToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    QV::Blob blob;
    blob.Assign(size, data);
    QV::ScopeObj<CLoadTiff> loader;
    QV::Fuzz::CheckingSink sink;
    try {
        QV::StreamConstBlob stream(blob);
        loader.Read(L"", stream, sink, QV::g_NullStatus);
    } catch (const QV::invalid_file&) {
        // A page over the pixel budget or larger than its strips hold.
        return 0;
    }
    // Images of small pages also into an image, and written back.
    if (sink.LargestPage() > 0 && sink.LargestPage() <= 1 << 20) {
        QV::Image image;
        try {
            QV::StreamConstBlob stream(blob);
            QV::ImageStream<QV::IImageStream, 1> imageSink(image);
            loader.Read(L"", stream, imageSink, QV::g_NullStatus);
        } catch (const std::bad_alloc&) {
            return 0;
        } catch (const QV::invalid_file&) {
            return 0;
        }
        QV::Blob output;
        QV::StreamBlob written(&output);
        loader.Write(L"", written, image, QV::g_NullStatus);
    }
    return 0;
}

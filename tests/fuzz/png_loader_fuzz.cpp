// Fuzzes the PNG reader and the re-write of a kept file: any bytes must give
// a page or a clean failure (the re-write may throw libpng's error), without
// reading or writing outside a buffer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "base/exceptions.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/png/load_png.h"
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
    QV::ScopeObj<CLoadPng> loader;
    {
        QV::StreamConstBlob stream(blob);
        QV::Fuzz::CheckingSink sink;
        try {
            loader.Read(L"", stream, sink, QV::g_NullStatus);
        } catch (const QV::invalid_file&) {
            // A size over the pixel budget.
        }
    }
    // The bytes as a kept file, re-written with an XMP packet.
    QV::Image image;
    image.Create(1, 1, QV::PixelFormat24);
    image.SetMetaData(QV::MetaData(QV::MetaDataPngFile, blob));
    image.SetMetaData(QV::MetaData(4, QV::MetaDataXmp, "<x/>"));
    QV::Blob output;
    QV::StreamBlob written(&output);
    try {
        loader.Write(L"", written, image, QV::g_NullStatus);
    } catch (const std::runtime_error&) {
        // libpng's error: a clean failure of the save.
    }
    return 0;
}

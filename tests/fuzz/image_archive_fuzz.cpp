// The image archive reader on arbitrary tag streams, as the thumbnail cache hands
// them back. The input is compressed first, so that the fuzzer explores the tags
// rather than zlib's own format; every accepted page is then read row by row
// through a surface lock, as the viewer would. The same tags in stored blocks
// go through the in-place reader, which must refuse the same streams and read
// the rest to the same image (stored again byte for byte).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/blob.h"
#include "base/compress_file.h"
#include "base/exceptions.h"
#include "imaging/image.h"
#include "imaging/image_archive.h"
#include "imaging/image_surface_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uLongf compressedSize = compressBound(size);
    std::vector<uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, data, size, 9) != Z_OK)
        return 0;
    QV::Blob stored;
    stored.Assign(compressedSize, compressed.data());

    QV::Image image;
    bool refused = false;
    try {
        QV::ImageArchive::RestoreImage(stored, image);
    } catch (const QV::invalid_file&) {
        refused = true;
    }

    uLongf inPlaceSize = compressBound(size);
    std::vector<uint8_t> inPlaceStored(inPlaceSize);
    if (compress2(inPlaceStored.data(), &inPlaceSize, data, size, 0) != Z_OK)
        return 0;
    QV::Image inPlace;
    QV::InflateState reused;
    bool inPlaceRefused = false;
    try {
        QV::ImageArchive::RestoreImage(inPlaceStored.data(), inPlaceSize, inPlace, reused);
    } catch (const QV::invalid_file&) {
        inPlaceRefused = true;
    }
    if (refused != inPlaceRefused)
        __builtin_trap();
    if (refused)
        return 0;
    const QV::Blob again = QV::ImageArchive::StoreImage(image);
    const QV::Blob inPlaceAgain = QV::ImageArchive::StoreImage(inPlace);
    if (again.Size() != inPlaceAgain.Size() || std::memcmp(again.Data(), inPlaceAgain.Data(), again.Size()) != 0)
        __builtin_trap();
    for (const QV::Page& page : image.Pages) {
        const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
        if (lock.IsNull())
            continue;
        std::vector<uint32_t> row(static_cast<std::size_t>(page.GetHeight() > 0 ? page.GetWidth() : 0));
        for (int y = 0; y < page.GetHeight(); ++y)
            lock->RenderLine(row.data(), y, 0, page.GetWidth());
    }
    return 0;
}

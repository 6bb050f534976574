#include "imaging/image_reader.h"

#include <stdexcept>
#include <utility>

#include "base/status.h"
#include "base/stream_resource.h"
#include "imaging/image.h"
#include "platform/seam.h"

namespace QV {
namespace {

// Read from worker threads too (the self-test reads the sample image there).
Seam<ReadImageFunction> g_readImage{"ReadImageFunction"};
Seam<LoadImageFileFunction> g_loadImageFile{"LoadImageFileFunction"};

} // namespace

void SetReadImageFunction(ReadImageFunction read) { g_readImage.Install(read); }

ReadImageFunction GetReadImageFunction() { return g_readImage.Get(); }

void SetLoadImageFileFunction(LoadImageFileFunction load) { g_loadImageFile.Install(std::move(load)); }

Seam<LoadImageFileFunction>& LoadImageFileSeam() { return g_loadImageFile; }

bool LoadImageFile(const std::wstring& path, Image& image)
{
    const LoadImageFileFunction load = g_loadImageFile.Get();
    return load && load(path, image);
}

void Image::LoadFromResource(Image& result, ImageLoaderRegistry& registry)
{
    result = Image();
    const ReadImageFunction read = g_readImage.Get();
    if (read == nullptr)
        throw std::logic_error("no image reader is installed");
    StreamResource resource;
    Image image;
    // The built-in image is a JPEG: the extension picks its loader.
    if (read(registry, L"JPG", resource, image, g_NullStatus))
        result = image;
}

} // namespace QV

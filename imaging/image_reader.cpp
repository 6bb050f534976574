#include "imaging/image_reader.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "base/status.h"
#include "base/stream_resource.h"
#include "imaging/image.h"

namespace QV {
namespace {

// Read from worker threads too (the self-test reads the sample image there).
std::atomic<ReadImageFunction> g_readImage{nullptr};

LoadImageFileFunction& FileLoader()
{
    static LoadImageFileFunction loader;
    return loader;
}

} // namespace

void SetReadImageFunction(ReadImageFunction read) { g_readImage = read; }

ReadImageFunction GetReadImageFunction() { return g_readImage; }

void SetLoadImageFileFunction(LoadImageFileFunction load) { FileLoader() = std::move(load); }

bool LoadImageFile(const std::wstring& path, Image& image)
{
    const LoadImageFileFunction& load = FileLoader();
    return load && load(path, image);
}

void Image::LoadFromResource(Image& result, ImageLoaderRegistry& registry)
{
    result = Image();
    const ReadImageFunction read = g_readImage;
    if (read == nullptr)
        throw std::logic_error("no image reader is installed");
    StreamResource resource;
    Image image;
    // The built-in image is a JPEG: the extension picks its loader.
    if (read(registry, L"JPG", resource, image, g_NullStatus))
        result = image;
}

} // namespace QV

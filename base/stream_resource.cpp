/*
 * Finds the picture in a module's resources before the base stream is built over its bytes, so a
 * missing resource throws out of the constructor before any stream exists.
 */
#include "base/stream_resource.h"

#include <stdexcept>

namespace QV {
namespace {

constexpr unsigned kSampleImageId = 101;

const Platform::ResourceEntry& FindSampleImage(const Platform::ResourceModule& module)
{
    const Platform::ResourceEntry* resource = Platform::FindResource(module, kSampleImageId, L"IMAGE");
    if (resource == nullptr)
        throw std::runtime_error("Failed to load bitmap resource");
    return *resource;
}

} // namespace

StreamResource::StreamResource(const Platform::ResourceModule& module) : StreamResource(FindSampleImage(module)) {}

// Reached only with an entry already found.
StreamResource::StreamResource(const Platform::ResourceEntry& resource)
    : StreamConstBlob(resource.data, resource.size)
{
}

} // namespace QV

// Reads the program's built-in sample image (resource "IMAGE" 101, a JPEG with
// an IPTC block) as a stream: the self-test decodes it, and it serves as a
// sample picture.
#pragma once

#include "base/stream_blob.h"
#include "platform/resource.h"

namespace QV {

class StreamResource : public StreamConstBlob {
public:
    // Throws std::runtime_error "Failed to load bitmap resource" when the module
    // has no such resource.
    explicit StreamResource(const Platform::ResourceModule& module = Platform::ProgramModule());

private:
    explicit StreamResource(const Platform::ResourceEntry& resource);
};

} // namespace QV

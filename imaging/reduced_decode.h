// What a sink that scales an image down once it is read offers beside
// IImageStream: the smallest size it needs, so that a loader that can decode
// reduced (JPEG's DCT scaling) does not decode the whole image only for it to
// be scaled down. Loaders ask for it through LeastDecodedSize.
#pragma once

#include "imaging/image_properties.h"
#include "imaging/image_stream.h"
#include "platform/win_types.h"

namespace QV {

class IReducedDecode {
public:
    // The smallest size at which the loader may deliver an image whose full
    // size is `fullSize`: the loader takes the strongest reduction it has
    // that stays at or above it on both sides. Asked once the full size is
    // known.
    virtual SIZE GetLeastDecodedSize(SIZE fullSize) = 0;

protected:
    ~IReducedDecode() = default;
};

// The sink's least size for an image of `fullSize`; the full size for a sink
// that wants the image as it is.
inline SIZE LeastDecodedSize(IImageStream& sink, SIZE fullSize)
{
    auto* reduced = dynamic_cast<IReducedDecode*>(&sink);
    return reduced != nullptr ? reduced->GetLeastDecodedSize(fullSize) : fullSize;
}

// Whether the plain sinks' end turns an image of these properties upright (the
// user's setting and its EXIF orientation): a sink that scales rows as they
// come can only do so for a picture that stays as it is read.
bool IsTurnedUprightWhenRead(const ImageProperties& properties);

} // namespace QV

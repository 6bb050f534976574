// What a sink that scales an image down once it is read offers beside
// IImageStream: the smallest size it needs, so that a loader that can decode
// reduced (JPEG's DCT scaling) does not decode the whole image only for it to
// be scaled down. Loaders ask for it through LeastDecodedSize.
#pragma once

#include <cstdint>

#include "imaging/image_properties.h"
#include "imaging/image_stream.h"
#include "imaging/pixel_budget.h"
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

// The least size at which a picture to show is decoded: its full size when
// that fits the budget, else the full size halved (each side rounded up, as a
// reduced decode rounds) as few times as it takes, at most three times (an
// eighth is the strongest reduction a reader has). A loader that decodes
// reduced then delivers that size; what no reduction brings within the budget
// its budget check refuses.
SIZE LeastSizeWithinBudget(SIZE fullSize, int64_t budget);

// The sink of a picture to show (or to turn on its kept file): one beyond the
// pixel budget may come reduced, as large as fits, from a loader that can
// decode reduced (JPEG's DCT scaling), instead of being refused. Its kept file
// (ImageStream instance 1) still holds every pixel for lossless turns and
// saves. Loaders that cannot reduce deliver the full size as before.
class IFittingImageStream : public IImageStream, public IReducedDecode {
public:
    SIZE GetLeastDecodedSize(SIZE fullSize) override { return LeastSizeWithinBudget(fullSize, kMostImagePixels); }

protected:
    ~IFittingImageStream() = default;
};

extern template class ImageStream<IFittingImageStream, 1>;
using FittingImageStream = ImageStream<IFittingImageStream, 1>;

// The image flag a reduced decode for a fitting sink sets: the pages hold
// fewer pixels than the file, which written over the file would lose the rest.
constexpr uint32_t ImageFlagReduced = 128;

// Whether the plain sinks' end turns an image of these properties upright (the
// user's setting and its EXIF orientation): a sink that scales rows as they
// come can only do so for a picture that stays as it is read.
bool IsTurnedUprightWhenRead(const ImageProperties& properties);

} // namespace QV

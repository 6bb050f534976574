/*
 * Holds declared sizes against a pixel budget and words the refusal, dividing before it multiplies
 * so that huge sizes cannot overflow.
 */
#include "imaging/pixel_budget.h"

#include "imaging/image_stream.h"
#include "platform/text.h"

namespace QV {

image_too_large::image_too_large(int64_t width, int64_t height)
    : invalid_file(std::to_string(width) + "x" + std::to_string(height) + " pixels: too large to open")
{
}

image_too_large::image_too_large(int64_t width, int64_t height, int64_t frames)
    : invalid_file(std::to_string(width) + "x" + std::to_string(height) + " pixels x " + std::to_string(frames) +
                   " frames: too large to open")
{
}

std::wstring image_too_large::Message() const { return Platform::Utf8ToWide(detail()); }

int64_t PixelBudgetOf(IImageStream& sink) { return sink.IsThumbnail() ? kMostThumbnailPixels : kMostImagePixels; }

// A width of 0 passes with any height that is not negative. For 25200 x 33300 the default budget
// allows 134217728 / 25200 = 5326 rows, so it throws.
void CheckPixelBudget(int64_t width, int64_t height, int64_t budget)
{
    // Divided rather than multiplied: the product of two declared sizes may not fit.
    if (width < 0 || height < 0 || (width > 0 && height > budget / width))
        throw image_too_large(width, height);
}

bool AnimationFitsBudget(int64_t canvasWidth, int64_t canvasHeight, int64_t frames, int64_t budget)
{
    if (canvasWidth < 0 || canvasHeight < 0 || frames < 0 ||
        (canvasWidth > 0 && canvasHeight > budget / canvasWidth))
        return false;
    const int64_t canvas = canvasWidth * canvasHeight;
    // A canvas of 8001 x 8001 is 64016001 pixels, which fits twice into 2^27, so 4 frames are
    // refused.
    return canvas == 0 || frames <= budget / canvas;
}

void CheckAnimationBudget(int64_t canvasWidth, int64_t canvasHeight, int64_t frames, int64_t budget)
{
    // Run first, so that a canvas too large by itself is reported without a frame count.
    CheckPixelBudget(canvasWidth, canvasHeight, budget);
    if (!AnimationFitsBudget(canvasWidth, canvasHeight, frames, budget))
        throw image_too_large(canvasWidth, canvasHeight, frames);
}

} // namespace QV

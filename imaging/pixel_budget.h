// The one limit on the size of an image that any reader decodes, checked by
// the sinks before a page is made and by the loaders before any buffer sized
// by the image: a file of a few bytes may declare any width and height.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/exceptions.h"

namespace QV {

class IImageStream;

// 2^27 pixels (a 512 MiB page at 32 bits, e.g. 13,000 x 10,000): the page and
// the working copy an edit makes of it must fit beside the program, and a
// declared size beyond this comes from damaged and crafted files far more
// often than from real pictures.
constexpr int64_t kMostImagePixels = int64_t{1} << 27;
// The thumbnail worker opens every file of a folder unasked, several at once:
// what it decodes (after any reduced decode the format offers) stays within
// 2^26 pixels (8192 x 8192, a 61-megapixel camera's TIFF; 256 MiB at 32 bits).
constexpr int64_t kMostThumbnailPixels = int64_t{1} << 26;

// An image whose declared size is over the budget. what() and detail() both
// name the size: "25200x33300 pixels: too large to open".
class image_too_large : public invalid_file {
public:
    image_too_large(int64_t width, int64_t height);
    // An animation whose frames, each composed on the canvas, are too many
    // together: "8001x8001 pixels x 4 frames: too large to open".
    image_too_large(int64_t width, int64_t height, int64_t frames);
    // A refusal made in another process (the FreeImage helper), its text as it came.
    explicit image_too_large(std::string detail) : invalid_file(std::move(detail)) {}
    const char* what() const noexcept override { return detail().c_str(); }
    std::wstring Message() const;
};

// The budget of what a sink takes: the thumbnail budget for thumbnail sinks.
int64_t PixelBudgetOf(IImageStream& sink);
// Throws image_too_large when width x height exceeds the budget (or either is
// negative, which no image has).
void CheckPixelBudget(int64_t width, int64_t height, int64_t budget = kMostImagePixels);
inline void CheckPixelBudget(int64_t width, int64_t height, IImageStream& sink)
{
    CheckPixelBudget(width, height, PixelBudgetOf(sink));
}
// An animation is shown as its frames composed, each on the whole canvas (the
// union of the frames' places): the composed frames together stay within the
// budget, however small the frames a file places far apart.
bool AnimationFitsBudget(int64_t canvasWidth, int64_t canvasHeight, int64_t frames,
                         int64_t budget = kMostImagePixels);
// Throws image_too_large when the animation does not fit.
void CheckAnimationBudget(int64_t canvasWidth, int64_t canvasHeight, int64_t frames,
                          int64_t budget = kMostImagePixels);

} // namespace QV

// The limits of what the JPEG reader and the lossless transformations take,
// beside the pixel budget that every reader keeps (imaging/pixel_budget.h):
// a header of a few bytes may declare a picture of gigapixels. Checked by
// CLoadJpg before it decodes or transforms a stream.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace QV {

// A lossless transformation holds the coefficients of the whole picture (two
// bytes a sample of each component) and, for a turn across the axes, those of
// the result too; it decodes no pixel, so the pixel budget is not its limit.
// 2^30 samples (2 GiB of coefficients, 4 GiB with the result's): a 24000 x
// 8000 panorama at full colour resolution, or 32767 x 32767 in grey.
constexpr int64_t kMostTransformSamples = int64_t{1} << 30;

// Throws image_too_large naming the picture's size when its components' blocks
// (width and height in blocks of each) hold more samples than a transformation
// may keep.
void CheckTransformBudget(int width, int height, std::span<const std::pair<int, int>> componentBlocks);

// A picture beyond the pixel budget, which is decoded reduced or transformed
// without a decode, is checked against the data behind its header first:
// Huffman coding spends at least one bit on every block of every component,
// so a stream of fewer bytes than the blocks / 8 cannot hold it (a damaged
// or made-up header: 30000 x 30000 declared in a few hundred bytes would be
// shown, or written, as gigabytes of grey). Arithmetic coding has no such
// floor and is not checked; nor is a picture within the budget, which is
// shown with what its data holds and called damaged. Throws image_too_large
// naming the size and the bytes.
void CheckJpegDataBehindHeader(int width, int height, std::span<const std::pair<int, int>> componentBlocks,
                               bool arithmetic, uint64_t streamBytes);

} // namespace QV

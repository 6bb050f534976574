/*
 * Refuses oversized or implausible pictures by counting blocks over all components, either against
 * a fixed cap or against the bytes of the stream. Both checks return silently when the picture
 * passes.
 */
#include "formats/jpeg/jpeg_limits.h"

#include <string>
#include <utility>

#include "imaging/pixel_budget.h"

namespace QV {
namespace {

constexpr int64_t kSamplesPerBlock = 64;

int64_t BlockCount(std::span<const std::pair<int, int>> componentBlocks)
{
    int64_t blocks = 0;
    for (const auto& [across, down] : componentBlocks)
        blocks += static_cast<int64_t>(across) * down;
    return blocks;
}

} // namespace

void CheckTransformBudget(int width, int height, std::span<const std::pair<int, int>> componentBlocks)
{
    // Dividing the limit (2^30 / 64 = 16777216 blocks) avoids multiplying the block count.
    if (BlockCount(componentBlocks) > kMostTransformSamples / kSamplesPerBlock)
        throw image_too_large(width, height);
}

void CheckJpegDataBehindHeader(int width, int height, std::span<const std::pair<int, int>> componentBlocks,
                               bool arithmetic, uint64_t streamBytes)
{
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (arithmetic || pixels <= kMostImagePixels)
        return;
    // 30000 x 30000 in grey is 3750 x 3750 blocks, so at least 1757812 bytes are needed.
    const int64_t leastBytes = BlockCount(componentBlocks) / 8;
    if (static_cast<int64_t>(streamBytes) >= leastBytes)
        return;
    throw image_too_large(std::to_string(width) + "x" + std::to_string(height) + " pixels declared in " +
                          std::to_string(streamBytes) + " bytes: too little data for that size, the file is damaged");
}

} // namespace QV

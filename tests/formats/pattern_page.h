// A page of an image filled with the fixtures' pixel pattern, or with noise,
// for the tests of what a loader writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/referenced.h"
#include "formats/fixture_bytes.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"

namespace QV::Test {

// Appends a page filled through a 32-bit view of its pixels (palette indices
// for the palette formats) with the pattern's value for each pixel; the top
// byte is `alpha` when given, else the pattern's fourth sample.
inline Page AddPatternPage(Image& image, int width, int height, PixelFormat format,
                           std::optional<uint8_t> alpha = std::nullopt)
{
    Page page = image.CreatePage(RECT{0, 0, width, height}, format);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    const uint32_t mask =
        IsPalettedFormat(format) ? (1u << std::min(8, GetBitsPerPixel(format))) - 1 : 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t top = alpha.has_value() ? *alpha : PatternSample(x, y, 3);
            const uint32_t value =
                (PatternSample(x, y, 0) | PatternSample(x, y, 1) << 8 | PatternSample(x, y, 2) << 16 | top << 24) &
                mask;
            lock->SetPixel(x, y, &value);
        }
    return page;
}

// Appends a 24-bit page of noise, the same on every call: no codec makes it
// much smaller than its pixels, so its file has a size that can be planned on.
inline Page AddNoisePage(Image& image, int width, int height)
{
    Page page = image.CreatePage(RECT{0, 0, width, height}, PixelFormat24);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x) {
            state = state * 1103515245u + 12345u;
            page.GetRow(y)[x] = static_cast<uint8_t>(state >> 16);
        }
    return page;
}

} // namespace QV::Test

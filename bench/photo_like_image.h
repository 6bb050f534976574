// A 4000 × 3000, 24-bit picture with a photograph's smooth gradients and a
// little noise, made in memory for the benchmarks of image operations.
#pragma once

#include <cstdint>

#include "imaging/image.h"

namespace Bench {

// The noise spans 2^noiseBits levels around the gradients.
inline QV::Image MakePhotoLikeImage(int noiseBits)
{
    QV::Image made;
    const QV::Page page = made.CreatePage(RECT{0, 0, 4000, 3000}, QV::PixelFormat24);
    uint32_t seed = 12345;
    for (int y = 0; y < 3000; ++y) {
        uint8_t* row = page.GetRow(y);
        for (int x = 0; x < 4000; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> (32 - noiseBits)) - (1 << (noiseBits - 1));
            row[3 * x] = static_cast<uint8_t>(QV::ClampToByte(x / 16 + noise));
            row[3 * x + 1] = static_cast<uint8_t>(QV::ClampToByte(y / 12 + noise));
            row[3 * x + 2] = static_cast<uint8_t>(QV::ClampToByte((x + y) / 28 + noise));
        }
    }
    return made;
}

} // namespace Bench

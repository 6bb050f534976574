// A photograph-like test picture with a title, a description and camera
// values, for the image windows' tests and their screenshots.
#pragma once

#include <cstdint>

#include "imaging/image.h"

namespace QV::Test {

// A photograph-like picture: a sky gradient over a darker, warmer ground.
inline Image Landscape(int width, int height)
{
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, width, height}, PixelFormat24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.GetRow(y);
        for (int x = 0; x < width; ++x) {
            const bool sky = y < height * 3 / 5 + (x % 200 < 100 ? x % 100 : 100 - x % 100) / 2;
            row[3 * x + 0] = static_cast<uint8_t>(sky ? 200 + 55 * y / height : 30 + 40 * x / width);
            row[3 * x + 1] = static_cast<uint8_t>(sky ? 120 + 100 * y / height : 90 + 50 * y / height);
            row[3 * x + 2] = static_cast<uint8_t>(sky ? 60 + 120 * y / height : 50 + 30 * x / width);
        }
    }
    image.Title = L"Lake at dusk";
    image.Description = L"Evening light over the water";
    image.Properties.IsoSpeed = 200;
    image.Properties.ExposureTime = {1, 250};
    return image;
}

} // namespace QV::Test

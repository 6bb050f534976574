// A window's client area as the window draws it, for tests that check what a
// window shows. Toolkit thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/window.h>

#include "base/wx/window_picture.h"

namespace QV::Test {

struct DrawnWindow {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down

    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    static bool IsGrey(uint32_t pixel)
    {
        const uint32_t red = (pixel >> 16) & 0xFF;
        const uint32_t green = (pixel >> 8) & 0xFF;
        const uint32_t blue = pixel & 0xFF;
        return red == green && green == blue;
    }
};

// The window's client area as it draws it now; the test fails when the window
// cannot draw itself.
inline DrawnWindow DrawWindow(wxWindow& window)
{
    DrawnWindow drawn;
    const wxSize size = window.GetClientSize();
    drawn.width = size.GetWidth();
    drawn.height = size.GetHeight();
    drawn.pixels.assign(static_cast<std::size_t>(drawn.width) * drawn.height, 0xFF00FF);
    EXPECT_TRUE(PrintWindowClient(window, drawn.pixels.data(), drawn.width, drawn.height, drawn.width));
    // The window draws in cairo's RGB24, whose top byte is left undefined
    // (antialiased text leaves its coverage there).
    for (uint32_t& pixel : drawn.pixels)
        pixel &= 0x00FFFFFF;
    return drawn;
}

} // namespace QV::Test

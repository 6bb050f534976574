// What a window shows, asked of the window itself: GTK cannot read a window's
// pixels back, so the window and its children draw themselves into a buffer of
// ours, as they do when painted. Also the refresh rate of the window's display.
// Toolkit thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class wxWindow;

namespace QV {

// Draws the window's client area and its children into width × height pixels
// (blue in the low byte, rows top-down, row r at pixels + r × stride) whose
// first pixel shows the client point (left, top); pixels the window does not
// cover keep their values. False, drawing nothing, when the window is not
// realised or the buffer is empty.
bool PrintWindowClient(wxWindow& window, uint32_t* pixels, int width, int height, std::ptrdiff_t stride,
                       int left = 0, int top = 0);

// The refresh rate in hertz of the display that shows the window; 0 when the
// display does not say.
int GetDisplayRefreshRate(wxWindow& window);

} // namespace QV

// What a screen capture asks of the X display: the screen's size, where the
// pointer is, the rectangles of windows (a top-level window with its frame,
// a window's own area) in screen coordinates, the window under the pointer,
// and the pixels shown in a part of the screen. Every answer is "none" when
// the display is not X. Toolkit thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win_types.h"
#include "platform/wx/capture_hot_key.h"

namespace QV::Platform {

// The default screen's width and height in pixels.
std::optional<SIZE> ScreenSize();
std::optional<POINT> PointerPosition();
// The top-level window holding `window` (the window manager's frame, where
// there is one), with its frame.
std::optional<RECT> WindowFrameRect(ScreenWindow window);
// The window's own area, without a frame.
std::optional<RECT> WindowClientRect(ScreenWindow window);
// The top-level window under the pointer; 0 over the bare desktop.
ScreenWindow WindowUnderPointer();

// The pixels shown in `area`, clipped to the screen first (the area then
// holds what was taken): 32-bit blue, green, red, unused, rows top-down.
// False when no part of it is on the screen.
bool ReadScreenArea(RECT& area, std::vector<uint8_t>& pixels);

} // namespace QV::Platform

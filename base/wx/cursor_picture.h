// The mouse pointer's picture as the display shows it at this moment, over
// whichever program's window it stands: what a screen capture draws in when
// asked to include the cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace QV {

struct CursorPicture {
    int width = 0;
    int height = 0;
    // The point of the picture that stands at the pointer's position.
    POINT hotSpot{0, 0};
    // 32-bit BGRA, top-down, alpha premultiplied; width * height pixels.
    std::vector<uint8_t> pixels;
};

// False, with the picture left alone, when the display cannot give it (not an
// X display, or one without the XFIXES extension).
bool GetCursorPicture(CursorPicture& picture);

} // namespace QV

// A window of the toolkit that paints on an X window of its own. Without one,
// repainting a child window draws every parent under its rectangle first (the
// toolkit's child windows share their top-level window's surface), which for
// a small window repainted on every tick costs more than the window itself.
#pragma once

#include <cstddef>
#include <cstdint>

class wxWindow;

namespace QV {

// Gives the window its own native window as soon as it is realised (now, when
// it already is); its ancestors get one too. Nothing where the display has
// no such windows.
void GiveOwnNativeWindow(wxWindow& window);

// Puts a picture onto the window's own native window now, outside the
// toolkit's paint cycle: one request to the X server, with no paint of the
// toolkit, no drawing context and no round trip. For a window whose picture
// changes many times a second while nothing else happens (an animation): a
// paint request there costs the toolkit's whole frame each time. The pixels
// are 0x00RRGGBB (cairo's RGB24), rows top-down and `stride` pixels apart,
// drawn at the client area's top-left corner. False when it cannot be done
// so: no X display, the window not realised or without a native window of
// its own, a scaled display, or a visual of another pixel layout; the
// caller then asks for a paint.
bool ShowOnOwnNativeWindow(wxWindow& window, const uint32_t* pixels, int width, int height, std::ptrdiff_t stride);

} // namespace QV

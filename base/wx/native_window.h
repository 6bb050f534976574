// A window of the toolkit that paints on an X window of its own. Without one,
// repainting a child window draws every parent under its rectangle first (the
// toolkit's child windows share their top-level window's surface), which for
// a small window repainted on every tick costs more than the window itself.
#pragma once

#include <cstddef>
#include <cstdint>

class wxWindow;
// Xlib's display and graphics context, kept opaque here.
struct _XDisplay;
struct _XGC;

namespace QV {

// Gives the window its own native window as soon as it is realised (now, when
// it already is); its ancestors get one too. Nothing where the display has
// no such windows.
void GiveOwnNativeWindow(wxWindow& window);

// Puts pictures onto a window's own native window, outside the toolkit's
// paint cycle: one request to the X server each, with no paint of the
// toolkit, no drawing context of the toolkit and no round trip. For a window
// whose picture changes many times a second while nothing else happens (an
// animation): a paint request there costs the toolkit's whole frame each
// time. Keeps the X graphics context from one picture to the next. UI thread
// only; made and destroyed while the toolkit's display is open.
class NativeWindowPicture {
public:
    NativeWindowPicture() = default;
    ~NativeWindowPicture();
    NativeWindowPicture(const NativeWindowPicture&) = delete;
    NativeWindowPicture& operator=(const NativeWindowPicture&) = delete;

    // Puts the pixels, 0x00RRGGBB (cairo's RGB24), rows top-down and `stride`
    // pixels apart, at the client area's top-left corner. The request leaves
    // with the toolkit's next flush, which its main loop makes before it
    // waits again. False when it cannot be done so: no X display, the window
    // not realised or without a native window of its own, a scaled display,
    // or a visual of another pixel layout; the caller then asks for a paint.
    bool Show(wxWindow& window, const uint32_t* pixels, int width, int height, std::ptrdiff_t stride);

private:
    _XDisplay* m_display = nullptr;
    _XGC* m_gc = nullptr;
    // The depth the context was made for: it draws on any window of it.
    int m_depth = 0;
};

} // namespace QV

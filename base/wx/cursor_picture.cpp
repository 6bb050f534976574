/*
 * Copies the X server's current cursor image into a byte buffer. The result is built in a local
 * and moved out only at the end, which keeps the caller's picture intact on every failing return.
 * Builds without GDK's X11 support just return false.
 */
#include "base/wx/cursor_picture.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace QV {

bool GetCursorPicture(CursorPicture& picture)
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(x, &eventBase, &errorBase))
        return false;
    // Xlib allocates this image, so it must be freed with XFree once the pixels are copied.
    XFixesCursorImage* image = XFixesGetCursorImage(x);
    if (image == nullptr)
        return false;
    CursorPicture taken;
    taken.width = image->width;
    taken.height = image->height;
    taken.hotSpot = POINT{image->xhot, image->yhot};
    const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
    taken.pixels.resize(count * 4);
    // Each pixel is premultiplied ARGB in the low 32 bits of an unsigned long.
    for (std::size_t i = 0; i < count; ++i) {
        // Shifting, not a block copy, because an unsigned long may be 8 bytes wide: 0x80402010 is
        // stored as 10 20 40 80.
        const unsigned long argb = image->pixels[i];
        taken.pixels[i * 4 + 0] = static_cast<uint8_t>(argb & 0xff);
        taken.pixels[i * 4 + 1] = static_cast<uint8_t>((argb >> 8) & 0xff);
        taken.pixels[i * 4 + 2] = static_cast<uint8_t>((argb >> 16) & 0xff);
        taken.pixels[i * 4 + 3] = static_cast<uint8_t>((argb >> 24) & 0xff);
    }
    XFree(image);
    picture = std::move(taken);
    return true;
#else
    (void)picture;
    return false;
#endif
}

} // namespace QV

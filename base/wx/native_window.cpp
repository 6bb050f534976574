#include "base/wx/native_window.h"

#include <bit>

#include <gtk/gtk.h>
#include <wx/window.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#endif

namespace QV {
namespace {

void EnsureNative(GtkWidget* widget)
{
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_ensure_native(window);
}

void OnRealize(GtkWidget* widget, gpointer)
{
    EnsureNative(widget);
}

} // namespace

void GiveOwnNativeWindow(wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr)
        return;
    if (gtk_widget_get_realized(widget))
        EnsureNative(widget);
    else
        g_signal_connect(widget, "realize", G_CALLBACK(OnRealize), nullptr);
}

#ifdef GDK_WINDOWING_X11

namespace {

// The visual keeps red, green and blue in the bytes where 0x00RRGGBB has them.
bool HasRgb24Layout(GdkVisual* visual)
{
    guint32 red = 0;
    guint32 green = 0;
    guint32 blue = 0;
    gdk_visual_get_red_pixel_details(visual, &red, nullptr, nullptr);
    gdk_visual_get_green_pixel_details(visual, &green, nullptr, nullptr);
    gdk_visual_get_blue_pixel_details(visual, &blue, nullptr, nullptr);
    const int depth = gdk_visual_get_depth(visual);
    return (depth == 24 || depth == 32) && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
}

} // namespace

NativeWindowPicture::~NativeWindowPicture()
{
    if (m_gc != nullptr)
        XFreeGC(m_display, m_gc);
}

bool NativeWindowPicture::Show(wxWindow& window, const uint32_t* pixels, int width, int height, std::ptrdiff_t stride)
{
    GdkWindow* own = window.GTKGetDrawingWindow();
    if (own == nullptr || !GDK_IS_X11_WINDOW(own) || gdk_window_is_destroyed(own) || !gdk_window_has_native(own) ||
        gdk_window_get_scale_factor(own) != 1 || width <= 0 || height <= 0)
        return false;
    GdkVisual* visual = gdk_window_get_visual(own);
    if (visual == nullptr || !HasRgb24Layout(visual))
        return false;
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(own));
    const Window xid = gdk_x11_window_get_xid(own);
    const int depth = gdk_visual_get_depth(visual);
    if (m_gc == nullptr || m_display != display || m_depth != depth) {
        if (m_gc != nullptr)
            XFreeGC(m_display, m_gc);
        m_gc = XCreateGC(display, xid, 0, nullptr);
        m_display = display;
        m_depth = depth;
    }

    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(pixels));
    // The pixels as this machine stores them; Xlib swaps them for a server
    // of the other byte order.
    image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = depth;
    image.bytes_per_line = static_cast<int>(stride * 4);
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    if (XInitImage(&image) == 0)
        return false;
    // No error trap: the window is this program's own, realised and not
    // destroyed, so the request cannot fail on it, as the toolkit's own
    // drawing into its windows cannot. (The toolkit keeps an ignored trap
    // until the server has answered a later request, which while nothing else
    // happens is never: one trap a picture piled up, and each new one walked
    // them all.) No flush either: flushing Xlib also reads the socket twice,
    // and the main loop flushes before it waits, right after this tick.
    XPutImage(display, xid, m_gc, &image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return true;
}

#else

NativeWindowPicture::~NativeWindowPicture() = default;

bool NativeWindowPicture::Show(wxWindow&, const uint32_t*, int, int, std::ptrdiff_t)
{
    return false;
}

#endif

} // namespace QV

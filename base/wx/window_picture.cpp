#include "base/wx/window_picture.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace QV {
namespace {

struct SurfaceOwner {
    cairo_surface_t* surface;
    ~SurfaceOwner() { cairo_surface_destroy(surface); }
};

struct ContextOwner {
    cairo_t* context;
    ~ContextOwner() { cairo_destroy(context); }
};

} // namespace

bool PrintWindowClient(wxWindow& window, uint32_t* pixels, int width, int height, std::ptrdiff_t stride, int left,
                       int top)
{
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr || !gtk_widget_is_drawable(widget) || width <= 0 || height <= 0)
        return false;
    // A change just made may have left sizes to settle (a new child, a new
    // layout); GTK draws nothing until they are, so settle them now as the
    // next frame would.
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (GTK_IS_CONTAINER(toplevel))
        gtk_container_check_resize(GTK_CONTAINER(toplevel));
    // cairo's RGB24 keeps blue in the low byte and ignores the top byte: our layout.
    SurfaceOwner surface{cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                             CAIRO_FORMAT_RGB24, width, height,
                                                             static_cast<int>(stride * 4))};
    if (cairo_surface_status(surface.surface) != CAIRO_STATUS_SUCCESS)
        return false;
    ContextOwner context{cairo_create(surface.surface)};
    // The widget draws from its own top-left corner; borders lie before the client area.
    const wxPoint client = window.GetClientAreaOrigin();
    cairo_translate(context.context, -client.x - left, -client.y - top);
    gtk_widget_draw(widget, context.context);
    cairo_surface_flush(surface.surface);
    return true;
}

int GetDisplayRefreshRate(wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (gdkWindow == nullptr)
        return 0;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdkWindow), gdkWindow);
    // GDK gives millihertz.
    return monitor != nullptr ? (gdk_monitor_get_refresh_rate(monitor) + 500) / 1000 : 0;
}

} // namespace QV

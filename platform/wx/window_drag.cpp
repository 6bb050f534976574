#include "platform/wx/window_drag.h"

#include <gtk/gtk.h>

namespace QV::Platform {
namespace {

GtkWindow* RealisedWindow(void* window)
{
    GtkWidget* widget = static_cast<GtkWidget*>(window);
    if (widget == nullptr || !GTK_IS_WINDOW(widget) || !gtk_widget_get_realized(widget))
        return nullptr;
    return GTK_WINDOW(widget);
}

GdkWindowEdge ToGdk(WindowEdge edge)
{
    switch (edge) {
    case WindowEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case WindowEdge::North: return GDK_WINDOW_EDGE_NORTH;
    case WindowEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case WindowEdge::West: return GDK_WINDOW_EDGE_WEST;
    case WindowEdge::East: return GDK_WINDOW_EDGE_EAST;
    case WindowEdge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case WindowEdge::South: return GDK_WINDOW_EDGE_SOUTH;
    case WindowEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
    return GDK_WINDOW_EDGE_SOUTH_EAST;
}

GdkWMFunction ToGdk(const WindowFunctions& functions)
{
    int gdk = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    if (functions.resize)
        gdk |= GDK_FUNC_RESIZE;
    if (functions.minimize)
        gdk |= GDK_FUNC_MINIMIZE;
    if (functions.maximize)
        gdk |= GDK_FUNC_MAXIMIZE;
    return static_cast<GdkWMFunction>(gdk);
}

// Packed into the signal's user data: the GDK functions as a number.
void ApplyFunctions(GtkWidget* widget, gpointer functions)
{
    if (GdkWindow* gdk = gtk_widget_get_window(widget))
        gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(GPOINTER_TO_INT(functions)));
}

} // namespace

void AllowWindowFunctions(void* window, WindowFunctions functions)
{
    GtkWidget* widget = static_cast<GtkWidget*>(window);
    if (widget == nullptr || !GTK_IS_WINDOW(widget))
        return;
    const gpointer packed = GINT_TO_POINTER(static_cast<int>(ToGdk(functions)));
    // wxWidgets sets the functions from the decorations once the window's
    // client area is realised, which is while the window is mapped: after the
    // map, the window manager reads the hint again when it changes.
    g_signal_connect_after(widget, "map", G_CALLBACK(ApplyFunctions), packed);
    if (gtk_widget_get_mapped(widget))
        ApplyFunctions(widget, packed);
}

void BeginMoveDrag(void* window, int button, int rootX, int rootY)
{
    if (GtkWindow* gtk = RealisedWindow(window))
        gtk_window_begin_move_drag(gtk, button, rootX, rootY, gtk_get_current_event_time());
}

void BeginResizeDrag(void* window, WindowEdge edge, int button, int rootX, int rootY)
{
    if (GtkWindow* gtk = RealisedWindow(window))
        gtk_window_begin_resize_drag(gtk, ToGdk(edge), button, rootX, rootY, gtk_get_current_event_time());
}

} // namespace QV::Platform

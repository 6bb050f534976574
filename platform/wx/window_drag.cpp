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

} // namespace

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

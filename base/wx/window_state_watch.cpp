/*
 * Passes GTK's window-state events to a listener for as long as a WindowStateWatch lives.
 * Separately, the static functions tell whether a window manager will confirm a requested state,
 * and maximise a window once it is mapped. A file-wide override lets tests fix the first answer.
 */
#include "base/wx/window_state_watch.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace QV {
namespace {

// The disconnect matches function and null data, so it removes every pending request on this
// widget, even if several were made before mapping.
gboolean MaximizeMappedWindow(GtkWidget* widget, GdkEvent*, gpointer)
{
    gtk_window_maximize(GTK_WINDOW(widget));
    // Once: later states are the user's.
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&MaximizeMappedWindow), nullptr);
    return FALSE;
}

// Set while a test plays the window manager: 0 none, 1 one that answers, 2 one that does not.
int g_assumedWindowManager = 0;

} // namespace

// GTK keeps `this` as the handler's data. The window object must outlive the watch, because the
// destructor asks it for its handle; without a widget nothing is connected and m_handler stays 0.
WindowStateWatch::WindowStateWatch(wxTopLevelWindow& window, Listener listener)
    : m_window(window), m_listener(std::move(listener))
{
    if (GtkWidget* widget = window.GetHandle())
        m_handler = g_signal_connect(widget, "window-state-event", G_CALLBACK(&WindowStateWatch::OnStateEvent), this);
}

WindowStateWatch::~WindowStateWatch()
{
    GtkWidget* widget = m_window.GetHandle();
    // The widget may have dropped its handlers already, and GLib warns when an unknown id is
    // disconnected.
    if (m_handler != 0 && widget != nullptr && g_signal_handler_is_connected(widget, m_handler))
        g_signal_handler_disconnect(widget, m_handler);
}

int WindowStateWatch::OnStateEvent(void*, void* event, void* self)
{
    // This is the whole new state, not the difference. A change of another bit, such as focus,
    // also arrives here, so the listener can get the same three values twice.
    const GdkWindowState state = static_cast<GdkEventWindowState*>(event)->new_window_state;
    static_cast<WindowStateWatch*>(self)->m_listener((state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
                                                     (state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
                                                     (state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    return FALSE;
}

WindowStateWatch::AssumedWindowManager::AssumedWindowManager(bool answers)
{
    g_assumedWindowManager = answers ? 1 : 2;
}

// Overrides do not nest: the first to end clears the setting for all.
WindowStateWatch::AssumedWindowManager::~AssumedWindowManager() { g_assumedWindowManager = 0; }

bool WindowStateWatch::WindowManagerAnswers()
{
    if (g_assumedWindowManager != 0)
        return g_assumedWindowManager == 1;
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr)
        return false;
    // Other displays always have a compositor that answers.
    if (!GDK_IS_X11_SCREEN(screen))
        return true;
    // Both hints must be supported, as full screen and maximising are separate requests.
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN")) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

void WindowStateWatch::MaximizeWhenMapped(wxTopLevelWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr)
        return;
    // A mapped window has had its map-event, so waiting for one would leave it unmaximised.
    if (gtk_widget_get_mapped(widget))
        gtk_window_maximize(GTK_WINDOW(widget));
    else
        g_signal_connect(widget, "map-event", G_CALLBACK(&MaximizeMappedWindow), nullptr);
}

} // namespace QV

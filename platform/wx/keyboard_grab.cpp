/*
 * Holds a GTK grab on one widget from construction to destruction, and tells from the event in
 * hand whether a key was aimed at another toplevel.
 */
#include "platform/wx/keyboard_grab.h"

#include <gtk/gtk.h>

namespace QV::Platform {

KeyboardGrab::KeyboardGrab(GtkWidget* widget)
{
    if (widget == nullptr)
        return;
    // Held by its own reference: the grab is given back even when the
    // window went first.
    g_object_ref(widget);
    gtk_grab_add(widget);
    m_widget = widget;
}

KeyboardGrab::~KeyboardGrab()
{
    if (m_widget == nullptr)
        return;
    gtk_grab_remove(m_widget);
    g_object_unref(m_widget);
}

bool KeyboardGrab::IsCurrentKeyRedirected() const
{
    if (m_widget == nullptr)
        return false;
    GdkEvent* event = gtk_get_current_event();
    if (event == nullptr)
        return false;
    bool redirected = false;
    if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
        GdkWindow* own = gtk_widget_get_window(m_widget);
        GdkWindow* target = event->key.window;
        // A key may name a child window, so its toplevel is compared; a missing window counts as
        // not redirected.
        redirected = own != nullptr && target != nullptr && gdk_window_get_toplevel(target) != own;
    }
    // The current event came as a copy.
    gdk_event_free(event);
    return redirected;
}

} // namespace QV::Platform

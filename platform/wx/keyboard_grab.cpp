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

} // namespace QV::Platform

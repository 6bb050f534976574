#include "base/wx/native_window.h"

#include <gtk/gtk.h>
#include <wx/window.h>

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

} // namespace QV

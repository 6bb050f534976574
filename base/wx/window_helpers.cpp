/*
 * Wraps toolkit calls for focus, geometry and the pointer, and goes straight to GTK where a
 * window's place on an X11 screen matters. GetScreenRect reads the frame's corner and
 * KeepPlaceWhenShown asks for that same corner, so a place read by one can later be given to the
 * other.
 */
#include "base/wx/window_helpers.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <vector>

#include "base/work_area.h"

namespace QV {
namespace {

// RECT's right and bottom lie one past the last pixel, while wxRect::GetRight is the last pixel
// itself: x 5 and width 10 give right 15, not 14.
RECT ToRect(const wxRect& r) { return {r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()}; }

} // namespace

FocusGuard::FocusGuard() : m_focus(wxWindow::FindFocus()), m_capture(wxWindow::GetCapture())
{
    if (m_capture)
        m_capture->ReleaseMouse();
}

FocusGuard::~FocusGuard()
{
    // Capturing again in a window that already holds the mouse is an error in wx, hence the
    // comparison.
    if (m_capture && wxWindow::GetCapture() != m_capture.get())
        m_capture->CaptureMouse();
    if (m_focus)
        m_focus->SetFocus();
}

LONG ClampXToWorkArea(const POINT& point)
{
    std::vector<MonitorArea> monitors;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        // Pairs the whole display with the part that panels leave free. The list is built on each
        // call, so a changed monitor layout is picked up.
        monitors.push_back({ToRect(display.GetGeometry()), ToRect(display.GetClientArea())});
    }
    return ClampXToWorkArea(point, monitors);
}

wxRect GetScreenRect(const wxTopLevelWindow& window)
{
    // Supplies the size, and the position too when the X server cannot be asked.
    wxRect rect = window.GetRect();
    GtkWidget* widget = window.GetHandle();
    // Asks the X server (a round trip), which knows the frame. Other displays
    // tell a program nothing of where its windows are.
    if (widget != nullptr && gtk_widget_get_realized(widget) && GDK_IS_X11_WINDOW(gtk_widget_get_window(widget)))
        gtk_window_get_position(GTK_WINDOW(widget), &rect.x, &rect.y);
    return rect;
}

namespace {

// Moves the window only if it was mapped elsewhere. Disconnecting gives up the connection's
// wxPoint, so `asked` must not be read after that.
gboolean MoveToAskedPlace(GtkWidget* widget, GdkEvent*, gpointer place)
{
    const auto* asked = static_cast<const wxPoint*>(place);
    GdkWindow* own = gtk_widget_get_window(widget);
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    if (own != nullptr && GDK_IS_X11_WINDOW(own) && (x != asked->x || y != asked->y))
        gtk_window_move(GTK_WINDOW(widget), asked->x, asked->y);
    // Once: later places are the user's.
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&MoveToAskedPlace), place);
    return FALSE;
}

} // namespace

void KeepPlaceWhenShown(wxTopLevelWindow& window, const wxPoint& position)
{
    GtkWidget* widget = window.GetHandle();
    // On a window already mapped, the handler would wait for a later map and then undo the user's
    // own placing.
    if (widget == nullptr || position == wxDefaultPosition || gtk_widget_get_mapped(widget))
        return;
    // The connection owns this copy and deletes it when it ends, even if the window is never
    // mapped.
    g_signal_connect_data(widget, "map-event", G_CALLBACK(&MoveToAskedPlace), new wxPoint(position),
                          [](gpointer place, GClosure*) { delete static_cast<wxPoint*>(place); },
                          static_cast<GConnectFlags>(0));
}

bool GetCursorPosIn(const wxWindow& window, POINT& point)
{
    if (!window.IsShownOnScreen())
        return false;
    // The result is not limited to the client area: a pointer 10 pixels left of it gives x = -10.
    const wxPoint client = window.ScreenToClient(wxGetMousePosition());
    point = POINT{client.x, client.y};
    return true;
}

bool IsEditControl(wxWindow* window)
{
    if (window == nullptr)
        return false;
    if (auto* combo = dynamic_cast<wxComboBox*>(window))
        return !combo->HasFlag(wxCB_READONLY);
    return dynamic_cast<wxTextCtrl*>(window) != nullptr;
}

} // namespace QV

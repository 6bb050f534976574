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

RECT ToRect(const wxRect& r) { return {r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()}; }

} // namespace

FocusGuard::FocusGuard() : m_focus(wxWindow::FindFocus()), m_capture(wxWindow::GetCapture())
{
    if (m_capture)
        m_capture->ReleaseMouse();
}

FocusGuard::~FocusGuard()
{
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
        monitors.push_back({ToRect(display.GetGeometry()), ToRect(display.GetClientArea())});
    }
    return ClampXToWorkArea(point, monitors);
}

wxRect GetScreenRect(const wxTopLevelWindow& window)
{
    wxRect rect = window.GetRect();
    GtkWidget* widget = window.GetHandle();
    // Asks the X server (a round trip), which knows the frame. Other displays
    // tell a program nothing of where its windows are.
    if (widget != nullptr && gtk_widget_get_realized(widget) && GDK_IS_X11_WINDOW(gtk_widget_get_window(widget)))
        gtk_window_get_position(GTK_WINDOW(widget), &rect.x, &rect.y);
    return rect;
}

bool GetCursorPosIn(const wxWindow& window, POINT& point)
{
    if (!window.IsShownOnScreen())
        return false;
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

// Small helpers the windows of several subsystems share: keeping focus and mouse
// capture across a modal dialog, keeping a position on a monitor, finding a
// window and the pointer on the screen, and telling whether keys belong to a
// text field.
#pragma once

#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "platform/win_types.h"

namespace QV {

// Remembers the window with the keyboard focus and the one with the mouse capture,
// and releases the capture so that a modal dialog can take the mouse; gives both
// back when it goes (to windows that still exist).
class FocusGuard {
public:
    FocusGuard();
    ~FocusGuard();
    FocusGuard(const FocusGuard&) = delete;
    FocusGuard& operator=(const FocusGuard&) = delete;

private:
    wxWeakRef<wxWindow> m_focus;
    wxWeakRef<wxWindow> m_capture;
};

// x unchanged when the point is on a display; otherwise clamped into the work
// area of the nearest display.
LONG ClampXToWorkArea(const POINT& point);

// Where a top-level window is on the screen, as the window's size and the
// top-left corner of the window manager's frame around it: the place a
// window made at that position goes to. The toolkit's own idea of the place
// comes from configure events, which give the window's place inside the
// frame (0, 0) and not on the screen when the window manager had nothing to
// move, as for a window made where it was last closed.
wxRect GetScreenRect(const wxTopLevelWindow& window);

// Puts a top-level window made at `position` (its frame's top-left corner)
// there when it first shows on the screen. Some window managers place a
// framed window of their own accord though the program asked for a place
// (openbox puts it in the screen's corner); asked again once the window is
// mapped, they move it there. Call before the window is first shown.
void KeepPlaceWhenShown(wxTopLevelWindow& window, const wxPoint& position);

// The mouse pointer's position in the window's client co-ordinates; false while the
// window is not on screen, when there is no place to convert the position from.
bool GetCursorPosIn(const wxWindow& window, POINT& point);

// True for a text field (a text control, or the editable part of a combo box):
// key presses there belong to the field, not to the program's shortcuts.
bool IsEditControl(wxWindow* window);

} // namespace QV

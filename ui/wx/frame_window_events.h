// The mouse events of a frame host, turned into frame walks: moves (then the
// tooltip walk), the mouse leaving the window, the left button, and the loss
// of the capture a pressed frame took (treated as the mouse leaving). A click
// that a frame handled goes no further; everything else is skipped on to the
// host's own handlers. T derives from wxWindow, FrameWindowImpl<T> and
// ToolTipWindowImpl<T>. Painting and the timer walk stay with the host: it
// draws its own content before the frames. wx calls the handlers bound later
// first: a host binds its own handlers of these events before calling this,
// so that the frames see every event before it.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include "platform/string_table.h"
#include "ui/frames/frame_visitor.h"

template <class T>
void BindFrameWindowEvents(T& host)
{
    host.Bind(wxEVT_MOTION, [&host](wxMouseEvent& event) {
        // A window's own cursor stays until it is changed; the frames set the
        // cursor only while they are hovered, so every move starts from the
        // arrow, as a window class's cursor would be put back.
        host.GetFrameParent().SetCursor(FrameCursor::Arrow);
        FrameVisitorMouseMove move(POINT{event.GetX(), event.GetY()});
        host.VisitFrames(move);
        FrameVisitorTooltip tip;
        host.VisitFrames(tip);
        const wchar_t* text = tip.found ? QV::Platform::FindString(static_cast<unsigned>(tip.commandId)) : nullptr;
        host.UpdateToolTip(text != nullptr ? wxString(text) : wxString());
        event.Skip();
    });
    host.Bind(wxEVT_LEAVE_WINDOW, [&host](wxMouseEvent& event) {
        FrameVisitorMouseLeave leave;
        host.VisitFrames(leave);
        event.Skip();
    });
    host.Bind(wxEVT_MOUSE_CAPTURE_LOST, [&host](wxMouseCaptureLostEvent&) {
        FrameVisitorMouseLeave leave;
        host.VisitFrames(leave);
    });
    host.Bind(wxEVT_LEFT_DOWN, [&host](wxMouseEvent& event) {
        bool handled = false;
        FrameVisitorMouseLeftButtonDown down(POINT{event.GetX(), event.GetY()}, handled);
        host.VisitFrames(down);
        if (!handled)
            event.Skip();
    });
    host.Bind(wxEVT_LEFT_UP, [&host](wxMouseEvent& event) {
        FrameVisitorMouseLeftButtonUp up(POINT{event.GetX(), event.GetY()});
        host.VisitFrames(up);
        event.Skip();
    });
}

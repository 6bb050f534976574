/*
 * Provides an image window's mouse, cursor and outline services on a wxWindow, imitating XOR focus
 * rectangles with sets of coordinates. Outside a paint, DrawFocusRect toggles a rectangle in the
 * lasting set and requests a repaint of its edges. Between BeginPaint and EndPaint it toggles a
 * second set instead, and EndPaint draws the rectangles found in exactly one of the two.
 */
#include "browser/wx/image_window_wx.h"

#include <wx/msgdlg.h>
#include <wx/pen.h>
#include <wx/utils.h>

#include "base/wx/toolkit_globals.h"
#include "base/wx/window_helpers.h"
#include "platform/tick_count.h"

WxImageWindowHost::WxImageWindowHost(wxWindow* window) : m_window(window)
{
    // Skipped on, for the window's own handlers.
    auto follow = [this](bool inside) {
        // The handlers capture this and are not unbound here, so the host must live as long as the
        // window delivers mouse events.
        return [this, inside](wxMouseEvent& event) {
            m_pointerInside = inside;
            event.Skip();
        };
    };
    m_window->Bind(wxEVT_ENTER_WINDOW, follow(true));
    m_window->Bind(wxEVT_MOTION, follow(true));
    m_window->Bind(wxEVT_LEAVE_WINDOW, follow(false));
}

void WxImageWindowHost::GetClientRect(RECT& rect)
{
    const wxSize size = m_window->GetClientSize();
    rect = RECT{0, 0, size.GetWidth(), size.GetHeight()};
}

void WxImageWindowHost::Invalidate(const RECT* rect)
{
    if (rect == nullptr) {
        // The repaint draws over every outline.
        m_kept.clear();
        m_window->Refresh(true);
        return;
    }
    // The two-point wxRect includes its last point, so left 10 and right 20 refresh 11 columns,
    // one more than the RECT spans. Kept outlines survive a partial refresh.
    m_window->RefreshRect(wxRect(wxPoint(rect->left, rect->top), wxPoint(rect->right, rect->bottom)), true);
}

void WxImageWindowHost::SetCapture()
{
    if (!m_window->HasCapture())
        m_window->CaptureMouse();
}

void WxImageWindowHost::ReleaseCapture()
{
    // ReleaseMouse asserts when the window does not hold the capture, so a call after losing it
    // must do nothing.
    if (m_window->HasCapture())
        m_window->ReleaseMouse();
}

void WxImageWindowHost::SetFocus() { m_window->SetFocus(); }

void WxImageWindowHost::SetCursor(ImageCursor cursor)
{
    // Stored even while hidden, so that ShowCursor(true) brings back the latest requested shape.
    m_cursor = cursor;
    if (m_cursorHidden)
        return;
    const wxCursor* shape = &g_ToolkitGlobals.arrowCursor;
    switch (cursor) {
    case ImageCursor::Arrow:
        break;
    case ImageCursor::Select:
        shape = &g_ToolkitGlobals.selectCursor;
        break;
    case ImageCursor::MoveSelection:
        shape = &g_ToolkitGlobals.moveSelectionCursor;
        break;
    case ImageCursor::DragImage:
        shape = &g_ToolkitGlobals.dragImageCursor;
        break;
    case ImageCursor::MoveImage:
        shape = &g_ToolkitGlobals.moveImageCursor;
        break;
    }
    m_window->SetCursor(shape->IsOk() ? *shape : wxCursor(wxCURSOR_ARROW));
}

void WxImageWindowHost::ShowCursor(bool show)
{
    // Must be updated before SetCursor below, which returns early while the flag is set.
    m_cursorHidden = !show;
    if (show)
        SetCursor(m_cursor);
    else
        m_window->SetCursor(wxCursor(wxCURSOR_BLANK));
}

bool WxImageWindowHost::GetCursorPos(POINT& point)
{
    return QV::GetCursorPosIn(*m_window, point);
}

bool WxImageWindowHost::IsCursorOver() { return m_pointerInside; }

void WxImageWindowHost::Toggle(Outlines& outlines, const RECT& rect)
{
    const auto key = std::make_tuple(static_cast<int>(rect.left), static_cast<int>(rect.top),
                                     static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    // Drawing the same rectangle twice removes it, as XOR would; only exactly equal coordinates
    // cancel.
    if (outlines.erase(key) == 0)
        outlines.insert(key);
}

void WxImageWindowHost::DrawFocusRect(const RECT& rect)
{
    // No refresh is requested here, since that would schedule another paint from within each
    // paint.
    if (m_painting) {
        Toggle(m_painted, rect);
        return;
    }
    Toggle(m_kept, rect);
    // The outline's four edges repaint.
    m_window->RefreshRect(wxRect(wxPoint(rect.left - 1, rect.top - 1), wxPoint(rect.right + 1, rect.top + 1)), false);
    // Strips reach a pixel to either side of the edge: bottom 40 repaints rows 39 to 41, leaving
    // the interior alone.
    m_window->RefreshRect(wxRect(wxPoint(rect.left - 1, rect.bottom - 1), wxPoint(rect.right + 1, rect.bottom + 1)), false);
    m_window->RefreshRect(wxRect(wxPoint(rect.left - 1, rect.top - 1), wxPoint(rect.left + 1, rect.bottom + 1)), false);
    m_window->RefreshRect(wxRect(wxPoint(rect.right - 1, rect.top - 1), wxPoint(rect.right + 1, rect.bottom + 1)), false);
}

DWORD WxImageWindowHost::GetTickCount() { return QV::Platform::GetTickCount(); }

bool WxImageWindowHost::AskYesNo(const std::wstring& text)
{
    wxMessageDialog box(m_window, text, "Quorvandale", wxYES_NO | wxICON_QUESTION);
    return box.ShowModal() == wxID_YES;
}

void WxImageWindowHost::BeginPaint()
{
    m_painted.clear();
    m_painting = true;
}

WxImageWindowHost::Outlines WxImageWindowHost::GetVisibleOutlines() const
{
    // Symmetric difference: kept {A, B} and painted {B, C} leave {A, C}.
    Outlines visible = m_kept;
    for (const auto& outline : m_painted)
        if (visible.erase(outline) == 0)
            visible.insert(outline);
    return visible;
}

void WxImageWindowHost::EndPaint(wxDC& dc)
{
    m_painting = false;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxPen light(*wxWHITE, 1, wxPENSTYLE_SOLID);
    const wxPen dots(*wxBLACK, 1, wxPENSTYLE_DOT);
    for (const auto& [left, top, right, bottom] : GetVisibleOutlines()) {
        if (right <= left || bottom <= top)
            continue;
        // Solid white goes first so that it shows between the black dots, keeping the outline
        // visible on light and dark images.
        for (const wxPen* pen : {&light, &dots}) {
            dc.SetPen(*pen);
            dc.DrawRectangle(left, top, right - left, bottom - top);
        }
    }
}

RECT DropDownButtonRect(const wxEvent& event, UINT command)
{
    // wxRect's right and bottom are inclusive and RECT's exclusive: a button at x 100, 24 wide,
    // has GetRight 123 and becomes right 124.
    if (const auto* toolbar = dynamic_cast<const QV::IToolButtonRects*>(event.GetEventObject()))
        if (const std::optional<wxRect> button = toolbar->GetButtonScreenRect(command))
            return RECT{button->GetLeft(), button->GetTop(), button->GetRight() + 1, button->GetBottom() + 1};
    const wxPoint at = wxGetMousePosition();
    // One pixel wide and high, so the fallback anchor is not empty.
    return RECT{at.x, at.y, at.x + 1, at.y + 1};
}

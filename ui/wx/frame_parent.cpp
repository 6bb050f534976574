/*
 * Carries out on a wx window what the frames ask of their host. Size, command, repaint, capture,
 * cursor and pointer requests first ask GetHwnd, which gives null until the native window exists,
 * and leave the host alone in that case.
 */
#include "ui/wx/frame_parent.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "base/wx/command_image_list.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/window_helpers.h"
#include "imaging/wx/image_list_draw.h"

wxWindow* WxFrameParent::GetHwnd()
{
    return m_host->GetHandle() != nullptr ? m_host : nullptr;
}

void WxFrameParent::GetClientRect(RECT& rect)
{
    // Cleared first, so the caller gets an empty rectangle when there is no native window; left
    // and top stay 0 in client coordinates.
    rect = RECT{};
    if (GetHwnd() == nullptr)
        return;
    const wxSize size = m_host->GetClientSize();
    rect.right = size.GetWidth();
    rect.bottom = size.GetHeight();
}

void WxFrameParent::SendCommand(int commandId)
{
    if (GetHwnd() == nullptr)
        return;
    wxWindow* top = wxGetTopLevelParent(m_host);
    // The queued event is handled later by the event loop, after the calling frame has returned.
    // wxQueueEvent takes ownership of the event.
    wxQueueEvent(top != nullptr ? top : m_host, new wxCommandEvent(wxEVT_MENU, commandId));
}

void WxFrameParent::InvalidateRect(const RECT& rect, bool erase)
{
    if (GetHwnd() == nullptr)
        return;
    m_host->RefreshRect(wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), erase);
}

void WxFrameParent::SetCapture()
{
    // wx wants captures and releases paired, so the window captures only when it does not hold the
    // mouse, and ReleaseCapture releases only when it does.
    if (GetHwnd() != nullptr && !m_host->HasCapture())
        m_host->CaptureMouse();
}

void WxFrameParent::ReleaseCapture()
{
    if (GetHwnd() != nullptr && m_host->HasCapture())
        m_host->ReleaseMouse();
}

void WxFrameParent::SetCursor(FrameCursor cursor)
{
    // Stored before the window test, so GetCursor reports the request even without a native
    // window.
    m_cursor = cursor;
    if (GetHwnd() == nullptr)
        return;
    switch (cursor) {
    case FrameCursor::Hand:
        m_host->SetCursor(g_ToolkitGlobals.handCursor);
        break;
    case FrameCursor::SizeWE:
        m_host->SetCursor(g_ToolkitGlobals.sizeWECursor);
        break;
    case FrameCursor::Arrow:
        m_host->SetCursor(g_ToolkitGlobals.arrowCursor);
        break;
    }
}

bool WxFrameParent::GetCursorPos(POINT& point)
{
    return GetHwnd() != nullptr && QV::GetCursorPosIn(*m_host, point);
}

void WxFrameParent::DrawCommandImage(QV::CRender& render, int imageIndex, int x, int y)
{
    if (const wxImageList* list = QV::GetCommandImageList())
        QV::DrawImageListImage(*list, imageIndex, render, x, y);
}

void WxFrameParent::ApplyWindowPositions(const WindowPosList& list)
{
    // wx on GTK applies child sizes in one pass of its own; there is no batch
    // to open.
    for (const WindowPos& record : list)
        if (record.window != nullptr)
            record.window->SetSize(record.x, record.y, record.cx, record.cy);
}

void WxFrameParent::RedrawTopLevel(bool frameChanged)
{
    if (m_host == nullptr)
        return;
    wxWindow* top = wxGetTopLevelParent(m_host);
    // A host outside any top-level window is refreshed itself.
    if (top == nullptr)
        top = m_host;
    // A refresh of a window reaches its children; the frame's own decoration
    // is the window manager's, which repaints it on the size event.
    top->Refresh(true);
    if (frameChanged)
        top->SendSizeEvent();
}

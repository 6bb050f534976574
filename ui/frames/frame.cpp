/*
 * Gives frames their default behaviour: most handlers do nothing, so a derived frame overrides
 * only those it needs. The rectangle stored by Layout is what hit testing and repainting use
 * later.
 */
#include "ui/frames/frame.h"

#include "ui/frames/frame_visitor.h"

void IFrameParent::AddWindowPos(WindowPosList& list, wxWindow* window, int x, int y, int cx, int cy)
{
    WindowPos record;
    record.window = window;
    record.x = x;
    record.y = y;
    record.cx = cx;
    record.cy = cy;
    list.push_back(record);
}

void IFrameParent::AddWindowPos(WindowPosList& list, wxWindow* window, const RECT& rect)
{
    AddWindowPos(list, window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

Frame::Frame(IFrameParent* parent) : parent(parent) {}

Frame::~Frame() = default;

void Frame::Accept(FrameVisitor& visitor)
{
    visitor.Visit(*this);
    visitor.Leave(*this);
}

void Frame::Layout(WindowPosList&, QV::CRender&, const RECT& available)
{
    rect = available;
    rect.bottom = rect.top;
}

void Frame::Render(QV::CRender&) {}

void Frame::Erase(QV::CRender&) {}

void Frame::OnTimer() {}

void Frame::OnActivate(wxWindow*, bool) {}

void Frame::GetToolTip(int&, bool&) {}

void Frame::OnMouseMove(const POINT&) {}

void Frame::OnMouseLeave() {}

void Frame::OnLButtonDown(const POINT& point, bool& handled)
{
    // The right and bottom edges lie outside, so a frame left with no height is never hit.
    if (QV::PtInRect(rect, point))
        handled = true;
}

void Frame::OnLButtonUp(const POINT&) {}

void Frame::Invalidate()
{
    parent->InvalidateRect(QV::InflateRect(rect, 1, 1), true);
}

void Frame::SetVisible(bool value)
{
    if (value == visible)
        return;
    visible = value;
    // The new layout comes before the repaint, so that a shown frame repaints where it now lies; a
    // hidden one still has its old rectangle.
    if (visible)
        parent->Relayout();
    Invalidate();
}

void IFrameParent::RedrawTopLevel(bool)
{
    // The default ignores the argument and repaints just the client area.
    RECT client{};
    GetClientRect(client);
    InvalidateRect(client, true);
}

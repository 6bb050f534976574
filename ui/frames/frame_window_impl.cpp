#include "ui/frames/frame_window_impl.h"

#include "imaging/draw_target.h"
#include "imaging/render.h"
#include "ui/frames/frame_visitor.h"

void FrameWindowImplBase::VisitFrames(FrameVisitor& visitor)
{
    for (Frame* frame : m_frames)
        frame->Accept(visitor);
}

void FrameWindowImplBase::LayoutFrames(IFrameParent& parent)
{
    RECT client{};
    parent.GetClientRect(client);
    WindowPosList list;
    {
        // Used only to measure text, which needs no more than one pixel of
        // picture; an empty client area makes none, as it has no clip box.
        QV::CRender render;
        if (!QV::IsRectEmpty(client)
            && render.Create(RECT{client.left, client.top, client.left + 1, client.top + 1}, nullptr)) {
            const RECT available = QV::InflateRect(client, -4, -4);
            for (Frame* frame : m_frames)
                if (frame->visible)
                    frame->Layout(list, render, available);
        }
    }
    if (!list.empty())
        parent.ApplyWindowPositions(list);
    POINT cursor{};
    if (parent.GetCursorPos(cursor)) {
        FrameVisitorMouseMove move(cursor);
        VisitFrames(move);
    }
}

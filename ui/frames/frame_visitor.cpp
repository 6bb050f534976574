/*
 * Carries a host event through the frame tree, filtered by the flags of the path above each frame.
 * Visit pushes the frame's flags before it calls OnVisit, so the tests see the frame itself as the
 * top entry. Leave pops that entry and must follow each Visit once the children are done. The
 * timer walk uses no stack and reaches hidden frames too.
 */
#include "ui/frames/frame_visitor.h"

#include <stdexcept>

void FrameVisitorStack::Visit(Frame& frame)
{
    if (m_depth >= kMaxDepth)
        throw std::length_error("frame tree deeper than the walk stack");
    // The flags are copied before the event is handled, so a frame that hides itself in its
    // handler still counts as visible for its children on this walk.
    m_visible[m_depth] = frame.visible;
    m_drawsOwnChildren[m_depth] = frame.drawsOwnChildren;
    ++m_depth;
    OnVisit(frame);
}

void FrameVisitorStack::Leave(Frame&)
{
    --m_depth;
}

bool FrameVisitorStack::IsShown() const
{
    for (int i = 0; i < m_depth; ++i)
        if (!m_visible[i])
            return false;
    return true;
}

bool FrameVisitorStack::IsPainted() const
{
    if (!IsShown())
        return false;
    // The frame's own flag does not count: one that paints its children is
    // itself painted.
    for (int i = 0; i + 1 < m_depth; ++i)
        if (m_drawsOwnChildren[i])
            return false;
    return true;
}

void FrameVisitorActivate::OnVisit(Frame& frame)
{
    frame.OnActivate(m_host, IsShown());
}

void FrameVisitorTimer::Visit(Frame& frame)
{
    frame.OnTimer();
}

void FrameVisitorRender::OnVisit(Frame& frame)
{
    if (IsPainted())
        frame.Render(m_render);
}

void FrameVisitorErase::OnVisit(Frame& frame)
{
    if (IsPainted())
        frame.Erase(m_render);
}

void FrameVisitorMouseMove::OnVisit(Frame& frame)
{
    if (IsShown())
        frame.OnMouseMove(m_point);
}

void FrameVisitorMouseLeave::OnVisit(Frame& frame)
{
    if (IsShown())
        frame.OnMouseLeave();
}

void FrameVisitorMouseLeftButtonUp::OnVisit(Frame& frame)
{
    if (IsShown())
        frame.OnLButtonUp(m_point);
}

void FrameVisitorMouseLeftButtonDown::OnVisit(Frame& frame)
{
    if (IsShown())
        frame.OnLButtonDown(m_point, m_handled);
}

void FrameVisitorTooltip::OnVisit(Frame& frame)
{
    if (IsShown())
        frame.GetToolTip(commandId, found);
}

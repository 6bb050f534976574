/*
 * Gives a rectangle of a draw target its own picture and copies the overlap of two such pictures
 * row by row.
 */
#include "imaging/offscreen_dc.h"

#include <algorithm>

#include "imaging/draw_target.h"

namespace QV {
namespace {

RECT RectFor(IDrawTarget* target, const RECT* rect)
{
    if (rect != nullptr)
        return *rect;
    return target != nullptr ? target->GetClipBox() : RECT{};
}

} // namespace

// An empty rectangle never reaches Create and leaves the picture invalid.
OffscreenDC::OffscreenDC(IDrawTarget* target, const RECT* rect)
    : m_rect(RectFor(target, rect)), m_valid(!IsRectEmpty(m_rect) && m_render.Create(m_rect, target))
{
}

void OffscreenDC::CopyFrom(OffscreenDC& other)
{
    if (!m_valid || !other.m_valid)
        return;
    const RECT area = IntersectRects(m_rect, other.m_rect);
    if (IsRectEmpty(area))
        return;
    RenderSurface& to = m_render.GetSurface();
    RenderSurface& from = other.m_render.GetSurface();
    // Row and column 0 are each picture's own corner: lefts of 10 here and 30 there meet at 30,
    // column 20 here and 0 there.
    for (LONG y = area.top; y < area.bottom; ++y)
        std::copy_n(from.GetRow(y - other.m_rect.top) + (area.left - other.m_rect.left), area.right - area.left,
                    to.GetRow(y - m_rect.top) + (area.left - m_rect.left));
}

} // namespace QV

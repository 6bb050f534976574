/*
 * Converts between an image window's scroll position and a rectangle on a small preview. The
 * constructor copies the window's sizes once, Grab stores the rectangle's offset from the cursor,
 * and each later Drag uses that offset and returns a scroll position for the caller to apply.
 */
#include "browser/image_navigation.h"

#include "browser/image_overlays.h"
#include "browser/image_window.h"

ImageNavigationLayout::ImageNavigationLayout(const CImageWindowBase& window, SIZE preview, const RECT& anchor,
                                             const RECT& screen)
    : m_displayed(window.displayed), m_preview(preview)
{
    const int w = preview.cx;
    const int h = preview.cy;
    const int left = (anchor.left + anchor.right) / 2 - w / 2;
    const int top = (anchor.top + anchor.bottom) / 2 - h / 2;
    popup = MoveRectInside(RECT{left, top, left + w, top + h}, screen);
    // Divisors for MulDiv below, so never 0. With 2000 displayed, a preview of 200, scroll 500 and
    // client width 800, the viewport spans 50 to 130.
    const int W = m_displayed.cx > 0 ? static_cast<int>(m_displayed.cx) : 1;
    const int H = m_displayed.cy > 0 ? static_cast<int>(m_displayed.cy) : 1;
    const RECT visible{window.scroll.x, window.scroll.y, window.scroll.x + window.client.cx,
                       window.scroll.y + window.client.cy};
    viewport = RECT{MulDiv(visible.left, w, W), MulDiv(visible.top, h, H), MulDiv(visible.right, w, W),
                    MulDiv(visible.bottom, h, H)};
    image = RECT{0, 0, w, h};
}

void ImageNavigationLayout::Grab(const POINT& cursor)
{
    grab = cursor;
    // Keeps the viewport from jumping to the cursor: grabbed at 70 with left at 50 gives -20, so a
    // drag to 90 puts left at 70, which scrolls to 700.
    grabOffset = POINT{viewport.left - cursor.x, viewport.top - cursor.y};
}

POINT ImageNavigationLayout::Drag(const POINT& cursor)
{
    const int left = cursor.x + grabOffset.x;
    const int top = cursor.y + grabOffset.y;
    viewport = MoveRectInside(RECT{left, top, left + (viewport.right - viewport.left), top + (viewport.bottom - viewport.top)},
                              RECT{0, 0, m_preview.cx, m_preview.cy});
    const int cw = m_preview.cx > 0 ? static_cast<int>(m_preview.cx) : 1;
    const int ch = m_preview.cy > 0 ? static_cast<int>(m_preview.cy) : 1;
    return POINT{MulDiv(viewport.left, m_displayed.cx, cw), MulDiv(viewport.top, m_displayed.cy, ch)};
}

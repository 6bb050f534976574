/*
 * Holds a picture in memory and copies other pictures into it. BitBlt cuts the given rectangle
 * down to GetClipBox, the buffer's bounds narrowed by a clip if one is set, so the row copies stay
 * inside the buffer.
 */
#include "imaging/draw_target.h"

#include <algorithm>
#include <cstring>

namespace QV {

RECT IntersectRects(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

MemoryDrawTarget::MemoryDrawTarget(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<std::size_t>(m_width) * m_height)
{
}

RECT MemoryDrawTarget::GetClipBox() const
{
    const RECT bounds{0, 0, m_width, m_height};
    return m_clip ? IntersectRects(bounds, *m_clip) : bounds;
}

void MemoryDrawTarget::BitBlt(const RECT& rect, const uint32_t* pixels, std::ptrdiff_t stride)
{
    const RECT area = IntersectRects(rect, GetClipBox());
    if (IsRectEmpty(area))
        return;
    const std::size_t count = static_cast<std::size_t>(area.right - area.left);
    for (LONG y = area.top; y < area.bottom; ++y) {
        // Skips what was cut off above and to the left: with rect.left -3 and area.left 0, reading
        // starts 3 pixels in.
        const uint32_t* from = pixels + (y - rect.top) * stride + (area.left - rect.left);
        std::memcpy(&m_pixels[static_cast<std::size_t>(y) * m_width + area.left], from, count * sizeof(uint32_t));
    }
}

} // namespace QV

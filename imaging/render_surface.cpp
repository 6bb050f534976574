#include "imaging/render_surface.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "imaging/draw_target.h"
#include "imaging/stretch_blit.h"
#include "platform/text_canvas.h"

namespace QV {

namespace {

// A window's paint makes a surface of the part it paints every time, and the
// allocator hands a block that large straight back to the system when it is
// freed, so every paint would fault each page of its surface in afresh (most
// of a paint's time on a loaded machine). The last block a thread freed is
// kept for that thread's next surface of the same size; blocks larger than a
// 4K screen are not kept.
constexpr int64_t kLargestKeptPixels = int64_t{3840} * 2160;

struct SpareBlock {
    std::unique_ptr<uint32_t[]> bits;
    int64_t pixels = 0;
};

thread_local SpareBlock t_spare;

} // namespace

RenderSurface::RenderSurface() = default;

RenderSurface::~RenderSurface() { Free(); }

bool RenderSurface::Create(const RECT& rect, IDrawTarget* target)
{
    Free();
    m_target = target;
    const RECT r = IsRectEmpty(rect) ? RECT{0, 0, 1, 1} : rect;
    const int64_t width = int64_t{r.right} - r.left;
    const int64_t height = int64_t{r.bottom} - r.top;
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
        m_rect = RECT{};
        return false;
    }
    m_rect = r;
    const int64_t pixels = width * height;
    if (t_spare.bits != nullptr && t_spare.pixels == pixels) {
        m_bits = std::move(t_spare.bits);
        std::fill(m_bits.get(), m_bits.get() + pixels, 0u);
        return true;
    }
    m_bits.reset(new (std::nothrow) uint32_t[static_cast<std::size_t>(pixels)]());
    return m_bits != nullptr;
}

void RenderSurface::Free()
{
    m_text.reset();
    const int64_t pixels = int64_t{GetWidth()} * GetHeight();
    if (m_bits != nullptr && pixels <= kLargestKeptPixels) {
        t_spare.bits = std::move(m_bits);
        t_spare.pixels = pixels;
    }
    m_bits.reset();
}

RECT RenderSurface::PixelArea(const RECT* rect) const
{
    const RECT area = rect == nullptr ? m_rect : IntersectRects(*rect, m_rect);
    return RECT{area.left - m_rect.left, area.top - m_rect.top, area.right - m_rect.left, area.bottom - m_rect.top};
}

void RenderSurface::Fill(const RECT* rect, COLORREF colour)
{
    const RECT area = PixelArea(rect);
    if (!HasPixels() || IsRectEmpty(area))
        return;
    const uint32_t value = SwapRedBlue(colour);
    for (LONG y = area.top; y < area.bottom; ++y) {
        uint32_t* row = GetRow(y);
        std::fill(row + area.left, row + area.right, value);
    }
}

void RenderSurface::BlendColor(const RECT* rect, COLORREF colour)
{
    const RECT area = PixelArea(rect);
    if (!HasPixels() || IsRectEmpty(area))
        return;
    const uint32_t half = (SwapRedBlue(colour) & 0xFEFEFEFEu) >> 1;
    for (LONG y = area.top; y < area.bottom; ++y) {
        uint32_t* row = GetRow(y);
        for (LONG x = area.left; x < area.right; ++x)
            row[x] = ((row[x] >> 1) & 0x7F7F7F7Fu) + half;
    }
}

void RenderSurface::StretchPage(const RECT& source, const RECT& destination, const Page& page)
{
    if (!HasPixels())
        return;
    StretchBlitToSurface(source, destination, *this, page, CurrentPixelArithmetic());
}

void Page::Render(RenderSurface& surface, const RECT& destination) const
{
    if (m_record != nullptr)
        surface.StretchPage(RECT{0, 0, GetWidth(), GetHeight()}, destination, *this);
}

Platform::TextCanvas& RenderSurface::GetTextCanvas()
{
    if (m_text == nullptr)
        m_text = std::make_unique<Platform::TextCanvas>(m_bits.get(), GetWidth(), GetHeight(), m_rect.left, m_rect.top);
    return *m_text;
}

} // namespace QV

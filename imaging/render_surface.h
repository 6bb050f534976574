// The off-screen picture of the renderer: the program's own 32-bit top-down
// buffer (blue in the low byte, the layout of a DIB section) for a rectangle of
// a draw target, addressed in the target's logical coordinates. Pixel loops
// (fills, tints, scaled pages) work on the buffer directly; text is drawn onto
// the same buffer through the platform's text canvas. Owned by QV::CRender.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/page.h"
#include "platform/win_types.h"

namespace QV {

class IDrawTarget;
namespace Platform {
class TextCanvas;
}

class RenderSurface {
public:
    // Surfaces beyond this many pixels are refused: a damaged size from a file
    // must not take all memory (a 16384 × 16384 picture is 1 GiB).
    static constexpr int64_t kMaxPixels = int64_t{16384} * 16384;

    RenderSurface();
    ~RenderSurface();
    RenderSurface(const RenderSurface&) = delete;
    RenderSurface& operator=(const RenderSurface&) = delete;

    // Frees any previous picture and makes a zeroed one of the rectangle for
    // the target (which may be null: a picture that is never blitted). An empty
    // or inverted rectangle becomes (0, 0, 1, 1). False, with no pixels, when
    // the buffer cannot be made.
    bool Create(const RECT& rect, IDrawTarget* target);
    // Releases the picture; harmless on an empty surface.
    void Free();

    bool HasPixels() const { return m_bits != nullptr; }
    const RECT& GetRect() const { return m_rect; }
    int GetWidth() const { return m_rect.right - m_rect.left; }
    int GetHeight() const { return m_rect.bottom - m_rect.top; }
    IDrawTarget* GetTarget() const { return m_target; }
    // Row r (from the top of the surface, 0-based) of GetWidth() pixels; the
    // surface must have pixels.
    uint32_t* GetRow(int r) const { return m_bits.get() + static_cast<int64_t>(r) * GetWidth(); }
    uint32_t* GetBits() const { return m_bits.get(); }

    // Every pixel of the rectangle (in logical coordinates, intersected with
    // the surface; the whole surface when null) set to the colour, red and
    // blue exchanged into the pixel layout and the top byte kept.
    void Fill(const RECT* rect, COLORREF colour);
    // 50 % tint: ((p >> 1) & 0x7F7F7F7F) + ((c & 0xFEFEFEFE) >> 1), c the
    // colour in the pixel layout; all four bytes mixed, truncating.
    void BlendColor(const RECT* rect, COLORREF colour);
    // The page's source rectangle (page pixels) scaled into the destination
    // rectangle (logical coordinates), clipped to the surface, with the
    // arithmetic the MMX switch chooses.
    void StretchPage(const RECT& source, const RECT& destination, const Page& page);

    // The text canvas over the pixels, made on first use (the surface must
    // have pixels); it keeps the selected font and text colour like a DC.
    Platform::TextCanvas& GetTextCanvas();

private:
    // The part of a logical rectangle (the whole surface for null) that lies
    // on the surface, in surface-relative pixels.
    RECT PixelArea(const RECT* rect) const;

    RECT m_rect{};
    IDrawTarget* m_target = nullptr;
    std::unique_ptr<uint32_t[]> m_bits;
    std::unique_ptr<Platform::TextCanvas> m_text;
};

} // namespace QV

// What the renderer draws onto in place of a device context: an area with a
// clip box that takes finished 32-bit pictures in one copy. The memory target
// keeps its own pixels (tests, pictures made without a window); the window's
// paint target lives in imaging/wx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win_types.h"

namespace QV {

class IDrawTarget {
public:
    virtual ~IDrawTarget() = default;

    // The part of the target that drawing may reach, in its logical
    // coordinates; an empty rectangle when the target has no bounds.
    virtual RECT GetClipBox() const = 0;
    // Copies a picture of the rectangle's size to the rectangle (SRCCOPY).
    // Pixels hold blue in the low byte; row r starts at pixels + r × stride.
    // Whatever lies outside the target's clip box is left out.
    virtual void BitBlt(const RECT& rect, const uint32_t* pixels, std::ptrdiff_t stride) = 0;
};

// A target of its own pixels, (0, 0, width, height), zero when made.
class MemoryDrawTarget : public IDrawTarget {
public:
    MemoryDrawTarget(int width, int height);

    // Limits drawing to the rectangle, as a window's update region does.
    void SetClipBox(const RECT& clip) { m_clip = clip; }

    RECT GetClipBox() const override;
    void BitBlt(const RECT& rect, const uint32_t* pixels, std::ptrdiff_t stride) override;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint32_t GetPixel(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    void SetPixel(int x, int y, uint32_t value) { m_pixels[static_cast<std::size_t>(y) * m_width + x] = value; }

private:
    int m_width;
    int m_height;
    std::optional<RECT> m_clip;
    std::vector<uint32_t> m_pixels;
};

// The overlap of two rectangles; empty (right <= left or bottom <= top) when
// they do not meet.
RECT IntersectRects(const RECT& a, const RECT& b);
constexpr bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace QV

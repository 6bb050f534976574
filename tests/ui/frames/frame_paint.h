// Lays frames out and paints them headless for the widget tests: a measuring
// render for layout, and a picture over a MemoryDrawTarget filled with the
// shared background, erased and rendered by the host's two walks, whose
// pixels the tests probe (blue in the low byte).
#pragma once

#include <cstdint>

#include "imaging/draw_target.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "ui/frames/frame.h"
#include "ui/frames/frame_visitor.h"

namespace QV::Test {

// The shared colours and fonts from fixed desktop values.
inline void UseFixedAppearance()
{
    QV::SetSystemAppearance(QV::DefaultSystemAppearance());
    QV::CRender::RefreshColors();
}

inline void LayoutFrame(Frame& frame, const RECT& available)
{
    QV::CRender render;
    render.Create(RECT{0, 0, 1, 1}, nullptr);
    WindowPosList list;
    frame.Layout(list, render, available);
}

// A COLORREF (red low) as the pixel a picture holds (blue low).
constexpr uint32_t PixelOf(COLORREF colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

class FramePicture {
public:
    FramePicture(int width, int height) : target(width, height) {}

    void Paint(Frame& frame)
    {
        QV::CRender render;
        render.CreateFromClipBox(target);
        render.Fill(nullptr, QV::RenderColors.Background);
        FrameVisitorErase erase(render);
        frame.Accept(erase);
        FrameVisitorRender draw(render);
        frame.Accept(draw);
        render.BlitToTarget();
    }

    uint32_t At(int x, int y) const { return target.GetPixel(x, y) & 0xFFFFFF; }
    uint32_t Background() const { return PixelOf(QV::RenderColors.Background); }
    // Pixels of the rectangle that differ from the background.
    int CountInk(const RECT& rect) const
    {
        int count = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                count += At(x, y) != Background();
        return count;
    }

    QV::MemoryDrawTarget target;
};

} // namespace QV::Test

// An off-screen picture for a rectangle of a draw target, in the target's
// logical coordinates: what a window or a fade draws before it shows the
// result in one copy. Made and freed within one operation on the UI thread.
#pragma once

#include "imaging/render.h"
#include "platform/win_types.h"

namespace QV {

class IDrawTarget;

class OffscreenDC {
public:
    // The picture of the rectangle (the target's clip box when null) for the
    // target (null: a picture that is never copied to one). Check IsValid.
    OffscreenDC(IDrawTarget* target, const RECT* rect);
    OffscreenDC(const OffscreenDC&) = delete;
    OffscreenDC& operator=(const OffscreenDC&) = delete;

    bool IsValid() const { return m_valid; }
    const RECT& GetRect() const { return m_rect; }
    CRender& GetRender() { return m_render; }
    // Copies the picture to the target.
    void BlitToTarget() { m_render.BlitToTarget(); }
    // Makes this picture the same as the other where their rectangles meet.
    void CopyFrom(OffscreenDC& other);

private:
    RECT m_rect;
    CRender m_render;
    bool m_valid;
};

} // namespace QV

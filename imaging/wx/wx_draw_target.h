// The renderer's target in a window: a wx device context (normally the paint
// DC). A finished picture reaches it as one bitmap, clipped by the DC, so a
// paint handler draws everything off-screen first and the window shows no
// half-drawn state.
#pragma once

#include <wx/dc.h>

#include "imaging/draw_target.h"

namespace QV {

class WxDrawTarget : public IDrawTarget {
public:
    // The DC must outlive the target.
    explicit WxDrawTarget(wxDC& dc) : m_dc(dc) {}

    // The DC's clipping box: the part of the window being painted.
    RECT GetClipBox() const override;
    void BitBlt(const RECT& rect, const uint32_t* pixels, std::ptrdiff_t stride) override;

private:
    wxDC& m_dc;
};

} // namespace QV

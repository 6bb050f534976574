// A memory DC standing in for a window DC while a paint handler draws, then
// copied to the window in one blit when it goes: flicker-free painting for
// handlers that draw with the DC's own calls rather than through CRender.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace QV {

class CBackBufferDC : public wxMemoryDC {
public:
    // Buffers the rectangle of the DC (its clipping box when null), in the
    // DC's logical coordinates, which drawing on the buffer keeps.
    explicit CBackBufferDC(wxDC& dc, const wxRect* rect = nullptr);
    // Copies the rectangle back to the DC.
    ~CBackBufferDC() override;
    CBackBufferDC(const CBackBufferDC&) = delete;
    CBackBufferDC& operator=(const CBackBufferDC&) = delete;

private:
    wxDC& m_target;
    wxRect m_rect;
    wxBitmap m_bitmap;
};

} // namespace QV

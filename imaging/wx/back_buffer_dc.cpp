/*
 * Redirects drawing to a bitmap just large enough for the painted area, with the origin shifted to
 * match, and blits it to the target on destruction unless the area is empty.
 */
#include "imaging/wx/back_buffer_dc.h"

#include <algorithm>

namespace QV {

namespace {

wxRect AreaOf(wxDC& dc, const wxRect* rect)
{
    if (rect != nullptr)
        return *rect;
    wxCoord x = 0;
    wxCoord y = 0;
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetClippingBox(&x, &y, &width, &height);
    return wxRect(x, y, width, height);
}

} // namespace

CBackBufferDC::CBackBufferDC(wxDC& dc, const wxRect* rect)
    : wxMemoryDC(&dc)
    , m_target(dc)
    , m_rect(AreaOf(dc, rect))
    , m_bitmap(std::max(m_rect.width, 1), std::max(m_rect.height, 1))
{
    SelectObject(m_bitmap);
    SetDeviceOrigin(-m_rect.x, -m_rect.y);
}

CBackBufferDC::~CBackBufferDC()
{
    if (m_rect.width > 0 && m_rect.height > 0)
        m_target.Blit(m_rect.x, m_rect.y, m_rect.width, m_rect.height, this, m_rect.x, m_rect.y);
    // The bitmap member is destroyed before the wxMemoryDC base, so it must be deselected first.
    SelectObject(wxNullBitmap);
}

} // namespace QV

#include "imaging/wx/wx_draw_target.h"

#include <wx/bitmap.h>
#include <wx/rawbmp.h>

namespace QV {

RECT WxDrawTarget::GetClipBox() const
{
    wxCoord x = 0;
    wxCoord y = 0;
    wxCoord width = 0;
    wxCoord height = 0;
    m_dc.GetClippingBox(&x, &y, &width, &height);
    return RECT{x, y, x + width, y + height};
}

void WxDrawTarget::BitBlt(const RECT& rect, const uint32_t* pixels, std::ptrdiff_t stride)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    wxBitmap bitmap(width, height, 24);
    wxNativePixelData data(bitmap);
    if (!data)
        return;
    wxNativePixelData::Iterator row(data);
    for (int y = 0; y < height; ++y, row.OffsetY(data, 1)) {
        wxNativePixelData::Iterator p = row;
        const uint32_t* from = pixels + y * stride;
        for (int x = 0; x < width; ++x, ++p) {
            const uint32_t v = from[x];
            p.Red() = static_cast<unsigned char>(v >> 16);
            p.Green() = static_cast<unsigned char>(v >> 8);
            p.Blue() = static_cast<unsigned char>(v);
        }
    }
    m_dc.DrawBitmap(bitmap, rect.left, rect.top);
}

} // namespace QV

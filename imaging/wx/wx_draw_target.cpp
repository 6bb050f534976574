#include "imaging/wx/wx_draw_target.h"

#include <cairo.h>

#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/rawbmp.h>

namespace QV {

namespace {

// Paints the pixels straight from their buffer through the DC's cairo
// context: the buffer's 32-bit blue-green-red rows are cairo's RGB24 layout,
// so nothing is converted or copied, where a bitmap would be filled pixel by
// pixel and then turned into a cairo surface once more. False when the DC
// draws through no cairo context (the caller then goes through a bitmap).
bool PaintThroughCairo(wxDC& dc, const RECT& rect, const uint32_t* pixels, std::ptrdiff_t stride)
{
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    auto* cairo = graphics != nullptr ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    if (cairo == nullptr)
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), CAIRO_FORMAT_RGB24, width, height,
        static_cast<int>(stride * 4));
    const bool made = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (made) {
        cairo_save(cairo);
        cairo_set_source_surface(cairo, surface, rect.left, rect.top);
        cairo_rectangle(cairo, rect.left, rect.top, width, height);
        cairo_fill(cairo);
        cairo_restore(cairo);
        // Drawn straight onto a window of its own (not into the toolkit's
        // double buffer), the X surface may still hold the drawing as pending
        // work that reads the buffer: pushed out now, while the buffer lives.
        cairo_surface_flush(cairo_get_target(cairo));
        // The buffer is the caller's: the context must not read it later.
        cairo_surface_finish(surface);
    }
    cairo_surface_destroy(surface);
    return made;
}

} // namespace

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
    if (PaintThroughCairo(m_dc, rect, pixels, stride))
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

/*
 * Draws rectangles, lines, pictures and text through one cairo context, either the caller's own or
 * one made over the caller's pixels. The selected font and text colour live in the text canvas,
 * not in cairo, so SaveDC and RestoreDC move a stack of their own in step with cairo's. The fill,
 * line and picture methods save and restore around their work, leaving mapping, clip and source as
 * they found them. SetMapping does not: its changes add up until RestoreDC takes them back.
 */
#include "platform/cairo_dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo.h>

namespace QV::Platform {
namespace {

cairo_t* Cairo(void* cairo) { return static_cast<cairo_t*>(cairo); }

void SetColour(cairo_t* cr, COLORREF colour)
{
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

} // namespace

CairoDC::CairoDC(void* cairo)
    : m_cairo(cairo_reference(Cairo(cairo))), m_text(TextCanvas::BorrowedContext{cairo})
{
    m_text.SetTextColor(0x000000);
}

// cairo draws straight into the caller's pixels, which must outlive this object. Surface, context
// and text canvas are each built from the one before, so the order of the members matters.
CairoDC::CairoDC(uint32_t* pixels, int width, int height)
    : m_surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24,
                                                    width, height, width * 4))
    , m_cairo(cairo_create(static_cast<cairo_surface_t*>(m_surface)))
    , m_text(TextCanvas::BorrowedContext{m_cairo})
{
    m_text.SetTextColor(0x000000);
}

CairoDC::~CairoDC()
{
    // The owner's context goes back as it came.
    RestoreDC(1);
    cairo_destroy(Cairo(m_cairo));
    if (m_surface != nullptr) {
        // Drawing still pending reaches the caller's pixels before the surface goes.
        cairo_surface_flush(static_cast<cairo_surface_t*>(m_surface));
        cairo_surface_destroy(static_cast<cairo_surface_t*>(m_surface));
    }
}

int CairoDC::SaveDC()
{
    cairo_save(Cairo(m_cairo));
    m_saved.push_back(Saved{m_text.GetFont(), m_text.GetTextColor()});
    return static_cast<int>(m_saved.size());
}

bool CairoDC::RestoreDC(int level)
{
    if (level < 1 || level > static_cast<int>(m_saved.size()))
        return false;
    // With three levels saved, RestoreDC(2) pops 3 and then 2, leaving 1.
    while (static_cast<int>(m_saved.size()) >= level) {
        cairo_restore(Cairo(m_cairo));
        m_text.SelectFont(m_saved.back().font);
        m_text.SetTextColor(m_saved.back().colour);
        m_saved.pop_back();
    }
    return true;
}

void CairoDC::SetMapping(SIZE windowExtent, const RECT& viewport)
{
    SetMapping(windowExtent, Extents{static_cast<double>(viewport.left), static_cast<double>(viewport.top),
                                     static_cast<double>(viewport.right), static_cast<double>(viewport.bottom)});
}

void CairoDC::SetMapping(SIZE windowExtent, const Extents& viewport)
{
    if (windowExtent.cx == 0 || windowExtent.cy == 0)
        return;
    cairo_t* cr = Cairo(m_cairo);
    // The offset goes in before the scale, so it is not scaled itself: an extent of 100 onto 50 to
    // 250 gives sx = 2, and x = 10 lands at 50 + 10 × 2 = 70.
    cairo_translate(cr, viewport.left, viewport.top);
    const double sx = (viewport.right - viewport.left) / windowExtent.cx;
    const double sy = (viewport.bottom - viewport.top) / windowExtent.cy;
    // A zero scale would make the matrix singular, which breaks the context.
    if (sx != 0 && sy != 0)
        cairo_scale(cr, sx, sy);
}

CairoDC::Extents CairoDC::GetClipExtents() const
{
    Extents extents{};
    cairo_clip_extents(Cairo(m_cairo), &extents.left, &extents.top, &extents.right, &extents.bottom);
    return extents;
}

void CairoDC::FillSolidRect(const RECT& rect, COLORREF colour)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    cairo_t* cr = Cairo(m_cairo);
    cairo_save(cr);
    SetColour(cr, colour);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CairoDC::Line(int x1, int y1, int x2, int y2, COLORREF colour)
{
    cairo_t* cr = Cairo(m_cairo);
    cairo_save(cr);
    double dx = 1;
    double dy = 1;
    // One device pixel in user units: at a scale of 0.25 it is 4, so the line is 4 wide; at 2 it
    // is 0.5 and the minimum of 1 holds.
    cairo_device_to_user_distance(cr, &dx, &dy);
    const double width = std::max({1.0, std::abs(dx), std::abs(dy)});
    cairo_set_line_width(cr, width);
    SetColour(cr, colour);
    // Through the middle of the pixels, as GDI's pens draw on whole pixels.
    cairo_move_to(cr, x1 + width / 2, y1 + width / 2);
    cairo_line_to(cr, x2 + width / 2, y2 + width / 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CairoDC::DrawPixels(const RECT& destination, const uint32_t* pixels, int width, int height, std::ptrdiff_t stride)
{
    const int dw = destination.right - destination.left;
    const int dh = destination.bottom - destination.top;
    if (pixels == nullptr || width <= 0 || height <= 0 || dw <= 0 || dh <= 0)
        return;
    // cairo's own buffer, which it keeps as long as a page needs it.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // cairo reports a failed creation through an error surface, not a null pointer.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    cairo_surface_flush(image);
    unsigned char* to = cairo_image_surface_get_data(image);
    const int toStride = cairo_image_surface_get_stride(image);
    // Row by row, as the two strides differ: stride counts pixels, toStride counts bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride, pixels + y * stride,
                    static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty(image);

    cairo_t* cr = Cairo(m_cairo);
    cairo_save(cr);
    cairo_rectangle(cr, destination.left, destination.top, dw, dh);
    // The paint below fills the whole clip and the extended edge pixels have no end, so without
    // this they would run across the page.
    cairo_clip(cr);
    cairo_translate(cr, destination.left, destination.top);
    cairo_scale(cr, static_cast<double>(dw) / width, static_cast<double>(dh) / height);
    cairo_set_source_surface(cr, image, 0, 0);
    // The pattern stays the context's, so it is not released here.
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // The edge pixels continue outwards, so the picture's border is not blended with nothing.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

} // namespace QV::Platform

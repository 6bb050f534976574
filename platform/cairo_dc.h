// A device context over a cairo context that someone else owns: a printer's
// page, a page of a PDF file, a window being painted. The print job draws its
// pages with it, so that the printer, the preview and a PDF file get the same
// drawing. Coordinates are the context's user space as the caller set it up,
// changed further by SetMapping; text is laid out as GDI's DrawText lays it
// out (platform/text_canvas.h). One thread, within one page or one paint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text_canvas.h"
#include "platform/win_types.h"

namespace QV::Platform {

class CairoDC {
public:
    // `cairo` is a cairo_t; this object takes a reference for its lifetime.
    explicit CairoDC(void* cairo);
    // Over width × height pixels of the caller's, blue in the low byte, rows
    // top-down and width × 4 bytes apart (a RenderSurface's, a 32-bit page's):
    // a bitmap to draw into, whose top byte is left undefined.
    CairoDC(uint32_t* pixels, int width, int height);
    ~CairoDC();
    CairoDC(const CairoDC&) = delete;
    CairoDC& operator=(const CairoDC&) = delete;

    // SaveDC: the mapping, the clip, the selected font and the text colour;
    // the answer is the level to restore. RestoreDC(level) brings back the
    // state of that SaveDC (the levels above it go too); false for a level
    // that is not saved.
    int SaveDC();
    bool RestoreDC(int level);

    // A rectangle in the current coordinates, which need not be whole units.
    struct Extents {
        double left;
        double top;
        double right;
        double bottom;
    };
    // MM_ANISOTROPIC with the window origin at 0, 0: the window extent maps
    // onto the viewport rectangle (in the coordinates that were current).
    // Nothing for an empty extent.
    void SetMapping(SIZE windowExtent, const RECT& viewport);
    void SetMapping(SIZE windowExtent, const Extents& viewport);
    // Where drawing can reach, in the current coordinates (the clip's
    // extents): on a page that nothing has clipped, the whole sheet.
    Extents GetClipExtents() const;

    // ExtTextOut with ETO_OPAQUE and no text: the rectangle in the colour.
    void FillSolidRect(const RECT& rect, COLORREF colour);
    // A line from (x1, y1) to (x2, y2) in the colour, one unit wide but never
    // thinner than one pixel of the device (a cosmetic pen of width 0).
    void Line(int x1, int y1, int x2, int y2, COLORREF colour);

    // Both answer what was selected before; no font draws no text.
    HFONT SelectFont(HFONT font) { return m_text.SelectFont(font); }
    HFONT GetFont() const { return m_text.GetFont(); }
    COLORREF SetTextColor(COLORREF colour) { return m_text.SetTextColor(colour); }
    // DrawText, on a transparent background: see TextCanvas::DrawText.
    int DrawText(std::wstring_view text, RECT& rect, UINT format) { return m_text.DrawText(text, rect, format); }

    // Pixels (blue in the low byte, the top byte ignored; row r at pixels + r
    // × stride) scaled into the destination with a smoothing filter. The
    // pixels are copied: the caller may free them at once (a PDF page keeps
    // its pictures until it is finished).
    void DrawPixels(const RECT& destination, const uint32_t* pixels, int width, int height, std::ptrdiff_t stride);

private:
    struct Saved {
        HFONT font;
        COLORREF colour;
    };

    void* m_surface = nullptr;  // the bitmap's, when over pixels
    void* m_cairo;
    TextCanvas m_text;
    std::vector<Saved> m_saved;
};

} // namespace QV::Platform

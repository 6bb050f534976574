// The scaled blit: a rectangle of a page drawn, scaled and clipped, onto the
// pixels of a render surface or into another page through its surface lock.
// Rows are read through the source page's surface lock, so every pixel format
// draws the same way. Each axis picks its engine: a copy for equal sizes, a box
// filter for reductions, a two-tap linear interpolation for enlargements; each
// in two arithmetics that round differently. Used by the renderer, page
// drawing and the image's "Optimised" scaling.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/image_surface_lock.h"
#include "imaging/page.h"
#include "platform/win_types.h"

namespace QV {

class RenderSurface;

// The two arithmetics of the pixel loops. Plain divides exactly and gives
// opaque results; Mmx divides by a 15-bit reciprocal (results even and up to
// two below the exact average) and carries the alpha byte through.
enum class PixelArithmetic { Plain, Mmx };

// The MMX switch: Mmx when the processor test and the setting "MMX" both hold.
PixelArithmetic CurrentPixelArithmetic();

// Pages with a transparent colour or alpha (formats 4 and 10) are composited:
// their rows keep their alpha (a pixel of the transparent colour has alpha 0)
// through the scaling and are blended (BlendRow) over what the surface already
// holds. Other pages are drawn opaque.
//
// source is in page pixels and lies inside the page, normally the whole page;
// destination is in the surface's logical coordinates. An empty rectangle, a
// destination that misses the surface or a page of an unknown format draws
// nothing.
void StretchBlitToSurface(const RECT& source, const RECT& destination, RenderSurface& surface, const Page& page,
                          PixelArithmetic arithmetic);

// The same into a page: destination is in the target page's image coordinates
// and clipped to its rectangle. Composited pages are written with their
// scaled alpha (a target of format 10 keeps it), not blended.
void StretchBlitToPage(const RECT& source, const RECT& destination, IImageSurfaceLock& target, const Page& page,
                       PixelArithmetic arithmetic);

// A part of a page scaled once to a size, to be drawn many times without
// scaling again: the values the engines write for that part drawn unclipped
// into a rectangle of the size, before any blending.
struct ScaledPagePart {
    int width = 0;
    int height = 0;
    // Blended over the surface when drawn, as a page with a transparent
    // colour or alpha is; copied otherwise.
    bool composite = false;
    // height rows of width values.
    std::vector<uint32_t> pixels;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// The page's source rectangle scaled to the size; empty when nothing would be
// drawn (an empty size or source, a source outside the page, a page of an
// unknown format). Throws std::bad_alloc.
ScaledPagePart ScalePagePart(const RECT& source, SIZE size, const Page& page, PixelArithmetic arithmetic);

// The part with its top-left corner at (x, y), logical coordinates, clipped to
// the surface. The pixels are those StretchBlitToSurface draws for the same
// source, arithmetic and a destination of the part's size at (x, y), wherever
// that destination's columns lie inside the surface (a reduction clipped at
// the left or right edge samples the visible columns anew, so there the
// engines' pixels differ slightly; these stay those of the unclipped part).
void DrawScaledPagePart(const ScaledPagePart& part, int x, int y, RenderSurface& surface);

// Source over destination for count pixels, a the source's top byte: a = 255
// copies the source, a = 0 leaves the destination; otherwise each colour
// channel becomes
// (destination × (255 − a) + source × a) >> 8 and the alpha byte
// (destination alpha × (255 − a) + a × a) >> 8.
void BlendRow(int count, uint32_t* destination, const uint32_t* source);

// The whole of one surface scaled into a rectangle (logical coordinates) of
// another, the way the engines scale an opaque page.
void StretchSurfaceToSurface(const RenderSurface& source, const RECT& destination, RenderSurface& target,
                             PixelArithmetic arithmetic);

} // namespace QV

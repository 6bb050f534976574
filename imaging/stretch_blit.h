// The scaled blit: a rectangle of a page drawn, scaled and clipped, onto the
// pixels of a render surface or into another page through its surface lock.
// Rows are read through the source page's surface lock, so every pixel format
// draws the same way. Each axis picks its engine: a copy for equal sizes, a box
// filter for reductions, a two-tap linear interpolation for enlargements; each
// in two arithmetics that round differently. Used by the renderer, page
// drawing and the image's "Optimised" scaling.
#pragma once

#include <cstdint>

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

// The renderer's shared drawing objects: the eight font kinds built on the
// desktop's interface font with the face "Arial", the text styles that map to
// DrawText flags, the process-wide caches of pens and brushes by colour, and
// the program's bitmap resources. Fonts, pens and brushes are made on first
// use and kept until the process ends. Safe from any thread (each cache has
// its lock): contact sheets, printing and gallery pages draw on workers.
#pragma once

#include <memory>

#include "imaging/render_colors.h"
#include "platform/font.h"
#include "platform/win_types.h"

namespace QV {

class Image;

// A solid pen one pixel wide.
struct Pen {
    COLORREF Color;
};

} // namespace QV

// Handles of the cached objects: valid for the life of the process.
typedef const QV::Pen* HPEN;
typedef const QV::Brush* HBRUSH;

namespace QV {

// Font kinds 0-7 (any other value is kind 0): 0 and 5 the interface font, 1
// four pixels smaller, 2 four larger and bold, 3 eight larger and bold, 4
// eight larger, extra bold and underlined, 6 underlined, 7 a 72-pixel heavy
// face turned 33 degrees.
void GetRenderLogFont(LOGFONTW& font, int kind);
// A new font of the kind, owned by the caller.
std::unique_ptr<Platform::Font> CreateRenderFont(int kind);
// The cached font of the kind; kinds outside 1-7 share the kind-0 font.
HFONT GetRenderFont(int kind);

// The DrawText flags of text styles 0-11; other styles give DT_WORDBREAK |
// DT_NOPREFIX | DT_EDITCONTROL.
UINT TextStyleToDrawTextFormat(int style);

// The same object for the same colour every time.
HPEN GetCachedPen(COLORREF colour);
HBRUSH GetCachedBrush(COLORREF colour);

// The bitmap resource `id` (type "BITMAP": a BMP file under
// resources/binary/BITMAP whose file header is dropped, as a resource compiler
// stores a bitmap) as the image's only page. False, the image unchanged, when
// the program has no such resource or its bytes hold no bitmap.
bool LoadBitmapResource(UINT id, Image& image);

} // namespace QV

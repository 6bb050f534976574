// A picture of an image list put onto the renderer's picture, as an image
// list draws onto a device context: each pixel laid over what is there by its
// alpha (or by the list's mask), in colour or without it. Menus, toolbars and
// the program's own bars draw their command and file-type pictures this way.
#pragma once

#include "platform/win_types.h"

class wxImage;
class wxImageList;

namespace QV {

class CRender;

// Image states of the drawing call.
constexpr DWORD ILS_NORMAL = 0x0;
constexpr DWORD ILS_SATURATE = 0x4;  // the picture without colour

// The picture `index` of the list with its top-left corner at (x, y) in the
// renderer's logical coordinates, clipped to its picture; nothing for an
// index the list does not have.
void DrawImageListImage(const wxImageList& list, int index, CRender& render, int x, int y,
                        DWORD state = ILS_NORMAL);
// The same for a picture taken out of a list already (by alpha, or by its mask).
// Needs no toolkit: a thread that owns the picture alone may draw it.
void DrawListPicture(const wxImage& picture, CRender& render, int x, int y, DWORD state = ILS_NORMAL);

} // namespace QV

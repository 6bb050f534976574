// A picture of an image list put onto the renderer's picture, as an image
// list draws onto a device context: each pixel laid over what is there by its
// alpha (or by the list's mask), in colour or without it. Menus, toolbars and
// the program's own bars draw their command and file-type pictures this way.
#pragma once

#include <cstdint>
#include <vector>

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

// Such a picture read out of its image once, for one that is drawn again and
// again (on every step of an animation): drawn as DrawListPicture draws the
// image, pixel for pixel.
class ListPicture {
public:
    ListPicture() = default;
    // Empty for an image that is not ok.
    explicit ListPicture(const wxImage& picture);

    bool IsEmpty() const { return m_pixels.empty(); }
    void Draw(CRender& render, int x, int y, DWORD state = ILS_NORMAL) const;

private:
    int m_width = 0;
    int m_height = 0;
    // 0xAARRGGBB, rows top-down; alpha 0 where the mask is.
    std::vector<uint32_t> m_pixels;
};

} // namespace QV

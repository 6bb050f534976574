/*
 * Lays small pictures over the renderer's pixels by their alpha. DrawImageListImage takes a bitmap
 * out of the list and passes it to DrawListPicture, which reads it into a temporary ListPicture
 * and draws that; a caller that draws the same picture repeatedly can keep a ListPicture and call
 * Draw directly. The constructor settles alpha and mask, so Draw handles only clipping, greying
 * and blending.
 */
#include "imaging/wx/image_list_draw.h"

#include <wx/image.h>
#include <wx/imaglist.h>

#include "imaging/render.h"

namespace QV {
namespace {

// Mixes each channel by alpha, where adding 127 rounds to the nearest value: 200 over 100 at alpha
// 128 gives (25600 + 12700 + 127) / 255 = 150. The top byte of the pixel underneath is kept.
uint32_t Blend(uint32_t onto, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    auto mix = [alpha](uint32_t source, uint32_t destination) {
        return (source * alpha + destination * (255 - alpha) + 127) / 255;
    };
    const uint32_t r = mix(red, (onto >> 16) & 0xFF);
    const uint32_t g = mix(green, (onto >> 8) & 0xFF);
    const uint32_t b = mix(blue, onto & 0xFF);
    return (onto & 0xFF000000) | r << 16 | g << 8 | b;
}

} // namespace

void DrawImageListImage(const wxImageList& list, int index, CRender& render, int x, int y, DWORD state)
{
    if (index < 0 || index >= list.GetImageCount())
        return;
    const wxBitmap bitmap = list.GetBitmap(index);
    if (!bitmap.IsOk())
        return;
    DrawListPicture(bitmap.ConvertToImage(), render, x, y, state);
}

void DrawListPicture(const wxImage& image, CRender& render, int x, int y, DWORD state)
{
    // Checked before the picture is read, to spare that work when nothing can be drawn.
    if (!image.IsOk() || !render.GetSurface().HasPixels())
        return;
    ListPicture(image).Draw(render, x, y, state);
}

ListPicture::ListPicture(const wxImage& image)
{
    if (!image.IsOk())
        return;
    m_width = image.GetWidth();
    m_height = image.GetHeight();
    m_pixels.reserve(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (int row = 0; row < m_height; ++row)
        for (int column = 0; column < m_width; ++column) {
            const uint32_t red = image.GetRed(column, row);
            const uint32_t green = image.GetGreen(column, row);
            const uint32_t blue = image.GetBlue(column, row);
            uint32_t alpha = image.HasAlpha() ? image.GetAlpha(column, row) : 255;
            // A pixel in the mask colour becomes fully transparent, even if the image has an alpha
            // channel too.
            if (image.HasMask() && red == image.GetMaskRed() && green == image.GetMaskGreen() &&
                blue == image.GetMaskBlue())
                alpha = 0;
            m_pixels.push_back(alpha << 24 | red << 16 | green << 8 | blue);
        }
}

void ListPicture::Draw(CRender& render, int x, int y, DWORD state) const
{
    RenderSurface& surface = render.GetSurface();
    if (IsEmpty() || !surface.HasPixels())
        return;
    // The surface covers this rectangle of logical coordinates, so its corner is subtracted to
    // find a pixel: with left at 10, x = 12 is entry 2 of the row.
    const RECT& area = surface.GetRect();
    const bool saturate = (state & ILS_SATURATE) != 0;
    for (int row = 0; row < m_height; ++row) {
        const int sy = y + row;
        if (sy < area.top || sy >= area.bottom)
            continue;
        uint32_t* pixels = surface.GetRow(sy - area.top);
        const uint32_t* source = m_pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width);
        for (int column = 0; column < m_width; ++column) {
            const int sx = x + column;
            if (sx < area.left || sx >= area.right)
                continue;
            const uint32_t alpha = source[column] >> 24;
            if (alpha == 0)
                continue;
            uint32_t red = (source[column] >> 16) & 0xFF;
            uint32_t green = (source[column] >> 8) & 0xFF;
            uint32_t blue = source[column] & 0xFF;
            // The weights add up to 256, so white stays 255 and the shift replaces a division;
            // pure red becomes 77.
            if (saturate)
                red = green = blue = (red * 77 + green * 150 + blue * 29 + 128) >> 8;
            uint32_t& pixel = pixels[sx - area.left];
            pixel = Blend(pixel, red, green, blue, alpha);
        }
    }
}

} // namespace QV

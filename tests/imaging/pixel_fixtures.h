// Pages and surfaces with chosen pixels, and a reader of surface pixels, for
// the drawing and scaling tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/render_surface.h"

namespace QV::Test {

// A page of the image at rect whose pixel (x, y) (page-relative) holds
// value(x, y), written through its lock (palette indices for paletted formats).
inline Page MakePage(Image& image, const RECT& rect, PixelFormat format, const std::function<uint32_t(int, int)>& value)
{
    const Page page = image.CreatePage(rect, format);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    std::vector<uint32_t> row(static_cast<std::size_t>(page.GetWidth()));
    for (int y = 0; y < page.GetHeight(); ++y) {
        for (int x = 0; x < page.GetWidth(); ++x)
            row[static_cast<std::size_t>(x)] = value(x, y);
        lock->SetLine(row.data(), y, 0, page.GetWidth());
    }
    return page;
}

// Surface pixel (x, y), surface-relative.
inline uint32_t PixelAt(const RenderSurface& surface, int x, int y) { return surface.GetRow(y)[x]; }

// The surface's pixels row by row.
inline std::vector<uint32_t> SurfacePixels(const RenderSurface& surface)
{
    std::vector<uint32_t> all;
    for (int y = 0; y < surface.GetHeight(); ++y)
        all.insert(all.end(), surface.GetRow(y), surface.GetRow(y) + surface.GetWidth());
    return all;
}

// A grey value in every colour channel.
constexpr uint32_t Grey(uint32_t level, uint32_t alpha = 0xFF) { return alpha << 24 | level * 0x010101u; }

} // namespace QV::Test

// Writing and reading whole pages as 32-bit values through their surface locks
// (palette indices for the paletted formats), for tests that compare pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/referenced.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"

namespace QV::Test {

using Pixels = std::vector<uint32_t>;

// Appends a page and fills it row by row from the top with the values.
inline Page AddPage(Image& image, const RECT& rect, PixelFormat format, const Pixels& values)
{
    Page page = image.CreatePage(rect, format);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    const int w = page.GetWidth();
    for (int y = 0; y < page.GetHeight(); ++y)
        lock->SetLine(values.data() + static_cast<std::size_t>(y) * w, y, 0, w);
    return page;
}

inline Pixels ReadPixels(const Page& page)
{
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    const int w = page.GetWidth();
    Pixels values(static_cast<std::size_t>(w) * page.GetHeight());
    for (int y = 0; y < page.GetHeight(); ++y)
        lock->GetLine(values.data() + static_cast<std::size_t>(y) * w, y, 0, w);
    return values;
}

// The page rendered to colours row by row from the top, the top byte cleared.
inline std::vector<Pixels> RenderedRows(const Page& page)
{
    std::vector<Pixels> rows;
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    for (int y = 0; y < page.GetHeight(); ++y) {
        Pixels row(static_cast<std::size_t>(page.GetWidth()));
        lock->RenderLine(row.data(), y, 0, page.GetWidth());
        for (uint32_t& value : row)
            value &= 0x00FFFFFF;
        rows.push_back(row);
    }
    return rows;
}

// The page's bytes row by row from the top, each row whole (its padding
// included), as a loader left them.
inline std::vector<std::vector<uint8_t>> StoredRows(const Page& page)
{
    std::vector<std::vector<uint8_t>> rows;
    const auto stride = static_cast<std::size_t>(page.GetStride());
    for (int y = 0; y < page.GetHeight(); ++y)
        rows.emplace_back(page.GetRow(y), page.GetRow(y) + stride);
    return rows;
}

inline uint32_t PixelAt(const Page& page, int x, int y)
{
    return CImageLockBase::Create(page)->GetPixel(x, y);
}

} // namespace QV::Test

// The matrix layout's thumbnails, each scaled to its cell once and kept, so
// that a repaint copies the pixels instead of filtering every thumbnail into
// its cell again. An item's picture is made anew when its thumbnail (another
// page record), the part shown, the cell size or the arithmetic changes; the
// owner forgets them all when the folder changes. UI thread only.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "imaging/page.h"
#include "imaging/stretch_blit.h"
#include "platform/win_types.h"

namespace QV {

class ScaledThumbnails {
public:
    // The page's source rectangle scaled to the size for the item (any
    // pointer that names it while it lives): the picture made before when
    // the item's last one came from the same page record, part, size and
    // arithmetic, else a new one that replaces it. The reference lasts until
    // the next call. Throws std::bad_alloc.
    const ScaledPagePart& Get(const void* item, const Page& page, const RECT& source, SIZE size,
                              PixelArithmetic arithmetic);
    // Forgets every picture and the page records they hold.
    void Clear() { m_entries.clear(); }

    std::size_t GetCount() const { return m_entries.size(); }
    // How many pictures were scaled since construction.
    std::size_t GetScaledCount() const { return m_scaled; }

private:
    struct Entry {
        // Held so that its record cannot be freed and another thumbnail made
        // at the same address while the picture is kept.
        Page page;
        RECT source{};
        SIZE size{};
        PixelArithmetic arithmetic = PixelArithmetic::Plain;
        ScaledPagePart part;
    };

    std::unordered_map<const void*, Entry> m_entries;
    std::size_t m_scaled = 0;
};

}  // namespace QV

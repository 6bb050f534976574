// The matrix layout's thumbnails, each scaled to its cell once and kept, so
// that a repaint copies the pixels instead of filtering every thumbnail into
// its cell again. An item's picture is made anew when its thumbnail (another
// page record), the part shown, the cell size or the arithmetic changes; the
// owner forgets them all when the folder changes. UI thread only.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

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
    // Get would copy a picture made before: the item's last one came from the
    // same page record, part, size and arithmetic.
    bool Holds(const void* item, const Page& page, const RECT& source, SIZE size, PixelArithmetic arithmetic) const;
    // What Get will be asked for an item.
    struct Wanted {
        const void* item = nullptr;
        Page page;
        RECT source{};
        SIZE size{};
        PixelArithmetic arithmetic = PixelArithmetic::Plain;
    };
    // Makes beforehand the pictures that Get would make anew for these,
    // shared among the cores this process may use (the calling thread takes
    // the first share): a paint that meets many new thumbnails at once (a
    // screenful loaded since the last) waits for a part of the scaling. Get
    // then finds them. Throws std::bad_alloc.
    void Prepare(const std::vector<Wanted>& wanted);
    // Forgets every picture and the page records they hold.
    void Clear() { m_entries.clear(); }

    std::size_t GetCount() const { return m_entries.size(); }
    // How many pictures were scaled since construction.
    std::size_t GetScaledCount() const { return m_scaled; }

private:
    // Below this many pictures to make, a second thread costs more than it saves.
    static constexpr std::size_t kScalesPerThread = 32;

    struct Entry {
        // Held so that its record cannot be freed and another thumbnail made
        // at the same address while the picture is kept.
        Page page;
        RECT source{};
        SIZE size{};
        PixelArithmetic arithmetic = PixelArithmetic::Plain;
        ScaledPagePart part;

        // The picture was made from this page record, part, size and arithmetic.
        bool Serves(const Page& wanted, const RECT& wantedSource, SIZE wantedSize, PixelArithmetic wantedArithmetic) const;
    };

    std::unordered_map<const void*, Entry> m_entries;
    std::size_t m_scaled = 0;
};

}  // namespace QV

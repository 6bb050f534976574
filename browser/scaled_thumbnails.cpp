#include "browser/scaled_thumbnails.h"

namespace QV {

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

const ScaledPagePart& ScaledThumbnails::Get(const void* item, const Page& page, const RECT& source, SIZE size,
                                           PixelArithmetic arithmetic)
{
    Entry& entry = m_entries[item];
    const bool same = entry.page.SharesRecordWith(page) && !page.IsNull() && SameRect(entry.source, source) &&
                      entry.size.cx == size.cx && entry.size.cy == size.cy && entry.arithmetic == arithmetic;
    if (!same) {
        entry.part = ScalePagePart(source, size, page, arithmetic);
        entry.page = page;
        entry.source = source;
        entry.size = size;
        entry.arithmetic = arithmetic;
        ++m_scaled;
    }
    return entry.part;
}

}  // namespace QV

/*
 * Computes a control's rectangle after the client area has changed from base to client. Each
 * anchored edge keeps its distance to the client edge it follows, and without a matching flag the
 * rectangle stays as it was.
 */
#include "imaging/dialog_resizer.h"

namespace QV {

RECT PlaceResizerEntry(const DialogResizerEntry& entry, const RECT& base, const RECT& client)
{
    const LONG l = entry.rect.left;
    const LONG t = entry.rect.top;
    const LONG r = entry.rect.right;
    const LONG b = entry.rect.bottom;
    const LONG dy = client.bottom - base.bottom;
    LONG x1 = l;
    LONG x2 = r;
    LONG y1 = t;
    LONG y2 = b;
    // Tested apart from the switch, so it combines with a horizontal anchor.
    if (entry.flags & AnchorBottom) {
        y1 = t + dy;
        y2 = b + dy;
    }
    switch (entry.flags & 0xF) {
    case AnchorLeft:
        x1 = client.left + l - base.left;
        x2 = r + x1 - l;
        break;
    case AnchorRight:
        x2 = client.right + r - base.right;
        x1 = l + x2 - r;
        break;
    case AnchorStretchX:
        x2 = client.right + r - base.right;
        x1 = l + client.left - base.left;
        break;
    case AnchorStretchY:
        // Assigned from b, so dy is not added twice under AnchorBottom.
        y2 = b + dy;
        break;
    case AnchorStretchXY:
        x2 = client.right + r - base.right;
        x1 = l + client.left - base.left;
        y2 = b + dy;
        break;
    default:
        break;
    }
    return RECT{x1, y1, x2, y2};
}

} // namespace QV

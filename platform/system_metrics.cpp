#include "platform/system_metrics.h"

namespace QV::Platform {

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    // With the 4-pixel frame on top and the one-pixel border taken off, the
    // caption bar ends 28 pixels below the window's top: the painted caption.
    case SM_CYCAPTION: return 25;
    case SM_CXSIZE:
    case SM_CYSIZE: return 25;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

} // namespace QV::Platform

// Keeping a window position on a monitor: the decision, apart from where the
// monitors come from (the wx helper asks the displays; tests give a table).
#pragma once

#include <vector>

#include "platform/win_types.h"

namespace QV {

struct MonitorArea {
    RECT bounds;    // the whole monitor
    RECT workArea;  // without panels and docks
};

// x unchanged when the point lies on a monitor or there is none; otherwise x
// clamped into the left and right edges of the nearest monitor's work area.
LONG ClampXToWorkArea(const POINT& point, const std::vector<MonitorArea>& monitors);

} // namespace QV

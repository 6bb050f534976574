/*
 * Picks the x of a window position from a table of monitors, using whole bounds to find the
 * monitor but its work area to limit x.
 */
#include "base/work_area.h"

#include <algorithm>
#include <cstdint>

namespace QV {
namespace {

bool Contains(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The square of the distance from the point to the nearest point of the rectangle.
int64_t DistanceSquared(const RECT& r, const POINT& p)
{
    // Right edges are exclusive: for 0 to 1920, x = 1919 gives 0 and x = 1920 gives 1.
    const int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - (r.right - 1) : 0);
    const int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - (r.bottom - 1) : 0);
    return dx * dx + dy * dy;
}

} // namespace

LONG ClampXToWorkArea(const POINT& point, const std::vector<MonitorArea>& monitors)
{
    if (monitors.empty())
        return point.x;
    for (const auto& monitor : monitors)
        if (Contains(monitor.bounds, point))
            return point.x;
    // On equal distances the earlier monitor in the list wins.
    const auto nearest = std::min_element(monitors.begin(), monitors.end(), [&](const auto& a, const auto& b) {
        return DistanceSquared(a.bounds, point) < DistanceSquared(b.bounds, point);
    });
    // The result can be the right edge itself; std::clamp needs left <= right.
    return std::clamp(point.x, nearest->workArea.left, nearest->workArea.right);
}

} // namespace QV

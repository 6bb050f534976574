#include "base/work_area.h"

#include <gtest/gtest.h>

namespace {

using QV::MonitorArea;

// Two monitors side by side; each has a panel, the left one on its left edge.
const std::vector<MonitorArea> kMonitors = {
    {{0, 0, 1920, 1080}, {64, 0, 1920, 1080}},
    {{1920, 0, 3200, 1024}, {1920, 32, 3200, 1024}},
};

TEST(ClampXToWorkArea, KeepsPointsOnAMonitorAndPullsOthersOntoTheNearest)
{
    const struct {
        POINT point;
        LONG expected;
    } cases[] = {
        {{10, 500}, 10},      // on a monitor, under its panel: unchanged
        {{3000, 1000}, 3000},
        {{-300, 500}, 64},    // left of everything
        {{3500, 100}, 3200},  // right of the second monitor
        {{2500, 1050}, 2500}, // below the second monitor, within its edges
        {{1900, 1200}, 1900}, // below the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::ClampXToWorkArea(c.point, kMonitors), c.expected) << c.point.x << "," << c.point.y;
    EXPECT_EQ(QV::ClampXToWorkArea({-300, 5}, {}), -300);
}

} // namespace

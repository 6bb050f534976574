#include "mainframe/acquire/scan_dlg.h"

#include <gtest/gtest.h>

namespace {

// A device's list is offered as it is; a range offers the common values
// inside it with the current one among them, unless the range refuses it.
TEST(ScanDialog, ResolutionChoicesFollowTheDevicesListOrRange)
{
    QV::Platform::SaneOption list;
    list.numberChoices = {150, 300, 600};
    EXPECT_EQ(ResolutionChoices(list, 300), (std::vector<int>{150, 300, 600}));

    QV::Platform::SaneOption range;
    range.minimum = 50;
    range.maximum = 400;
    EXPECT_EQ(ResolutionChoices(range, 120), (std::vector<int>{75, 100, 120, 150, 200, 300}));
    EXPECT_EQ(ResolutionChoices(range, 0), (std::vector<int>{75, 100, 150, 200, 300}));
}

} // namespace
